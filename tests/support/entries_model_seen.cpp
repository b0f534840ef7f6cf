#include "support/entries_model_seen.h"

#include "workspace/param_entries_table_model.h"

namespace kolmo::test {

QStringList entries_model_seen(const ParamEntriesTableModel& m) {
    QStringList lines;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.index(r, c).data().toString() << m.index(r, c).data(Qt::ToolTipRole).toString();
        lines << cells.join(u'|') + QStringLiteral(" level %1: ").arg(m.duplicate_level(r)) + m.duplicate_note(r);
    }
    const std::optional<KolmoValueEditorSpec> spec = m.common_editor_spec();
    lines << (spec ? spec->kind() : QStringLiteral("no common editor"));
    return lines;
}

} // namespace kolmo::test
