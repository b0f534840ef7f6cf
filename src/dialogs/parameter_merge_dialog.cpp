/*
 * Asks for the group, name and tag of the one parameter that is to replace several. The
 * constructor walks the source records once, listing each and collecting the distinct groups,
 * names and tags that the three editable combos then offer. accept lets the dialog close only with
 * a usable name, and get_result reads the fields afterwards. The records themselves are not
 * changed here.
 */
#include "dialogs/parameter_merge_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "dialogs/plain_message_box.h"
#include "library/codepoint_order.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace kolmo {

namespace {

// Distinct, in code-point order.
QStringList sorted_distinct(const QSet<QString>& texts) {
    // A QSet has no dependable order, so sorting keeps the lists the same from run to run. Plain
    // QString comparison goes by UTF-16 units and would put U+1F600 (first unit D83D) before
    // U+FF5E; by code point it comes after.
    QStringList out(texts.cbegin(), texts.cend());
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return out;
}

// The non-empty Tag texts of a record's entries, exactly as written.
QSet<QString> tags_of(const MergeSource& source) {
    QSet<QString> tags;
    for (const BulkEntry& e : source.elements)
        if (const QString tag = e.property ? e.property->get(u"Tag") : QString(); !tag.isEmpty())
            tags.insert(tag);
    return tags;
}

// The items are only suggestions, as any text can be typed. Adding them to the empty combo selects
// the first, so its text is the starting value.
QComboBox* editable_combo(const QStringList& items) {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->addItems(items);
    return combo;
}

} // namespace

ParameterMergeDialog::ParameterMergeDialog(QWidget* parent, const QList<MergeSource>& params_info) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Объединение параметров"));
    setModal(true);
    resize(500, 400);
    auto* layout = new QVBoxLayout(this);

    auto* sources_box = new QGroupBox(QStringLiteral("Параметры для объединения"));
    auto* sources_layout = new QVBoxLayout(sources_box);
    // NO_GROUP_TITLE is put in first so that it is offered even when no source has that group.
    QSet<QString> groups{NO_GROUP_TITLE}, names, all_tags;
    for (const MergeSource& source : params_info) {
        const QSet<QString> tags = tags_of(source);
        // arg() applies to the count's literal alone, so a "%1" within a group or parameter name
        // stays as written.
        QString text = QStringLiteral("• ") + source.group + QLatin1Char('|') + source.param_name +
                       QStringLiteral(" (%1 записей)").arg(source.elements.size());
        if (!tags.isEmpty())
            text += QStringLiteral(" [теги: ") + sorted_distinct(tags).join(QStringLiteral(", ")) + QLatin1Char(']');
        auto* label = new QLabel(text);
        // Names come from the data; without this, QLabel could take one that looks like markup for
        // rich text.
        label->setTextFormat(Qt::PlainText);
        sources_layout->addWidget(label);
        groups.insert(source.group);
        names.insert(source.param_name);
        all_tags.unite(tags);
    }
    layout->addWidget(sources_box);

    auto* target_box = new QGroupBox(QStringLiteral("Настройки объединенного параметра"));
    auto* form = new QFormLayout(target_box);
    group_combo = editable_combo(sorted_distinct(groups));
    if (!params_info.isEmpty())
        group_combo->setEditText(params_info.first().group);
    // Starts with the first name in code-point order, which need not be that of the first record,
    // whereas the group above does follow the first record.
    param_name_combo = editable_combo(sorted_distinct(names));
    tag_combo = editable_combo(QStringList{QString()} + sorted_distinct(all_tags));
    tag_combo->setCurrentIndex(0);
    // Filled in only when the tag is unambiguous. Entries without a tag do not count: one tagged
    // "A" and one untagged still give "A", while "A" and "B" leave the field empty.
    if (all_tags.size() == 1)
        tag_combo->setEditText(*all_tags.cbegin());
    form->addRow(QStringLiteral("Группа:"), group_combo);
    form->addRow(QStringLiteral("Имя параметра:"), param_name_combo);
    form->addRow(QStringLiteral("Тег:"), tag_combo);
    layout->addWidget(target_box);

    auto* warning = new QLabel(QStringLiteral("⚠️ Внимание: Все выбранные параметры будут удалены и заменены новым "
                                              "параметром.\nЗначения у элементов останутся прежними."));
    warning->setStyleSheet(QStringLiteral("color: #999; padding: 5px;"));
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ParameterMergeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ParameterMergeDialog::accept() {
    // Only the name is required; group and tag may be blank. On refusal the dialog stays open with
    // its entries kept.
    if (strip(param_name_combo->currentText()).isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Укажите имя параметра"));
        return;
    }
    QDialog::accept();
}

std::tuple<QString, QString, QString> ParameterMergeDialog::get_result() const {
    // Stripped the same way as in accept, so after an accepted dialog the name is not empty.
    return {strip(group_combo->currentText()), strip(param_name_combo->currentText()), strip(tag_combo->currentText())};
}

} // namespace kolmo
