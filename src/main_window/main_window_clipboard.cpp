// The element clipboard: copying element tree rows and filtered elements into the copy buffer.
#include "main_window/xml_param_editor.h"

#include "dialogs/plain_message_box.h"
#include "library/copy_buffer.h"
#include "main_window/copy_progress_window.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/tree_rows.h"

#include <QTreeWidgetItem>

#include <algorithm>

namespace kolmo {

// One input of a copy command; a null element marks an input that is passed over.
struct XMLParamEditor::CopyInput {
    xml::ElementPtr elem;
    QString kind;
    qsizetype weight = 0;
};

// What tells the two commands apart: bar maximum, progress after an input, closing sentence.
struct XMLParamEditor::CopyRunShape {
    int maximum = 1;
    std::function<std::pair<int, int>(qsizetype position, qsizetype running)> progress;   // (percent, value)
    QString closing;
};

// Shared by both commands. The builder lives for the whole run: each archive is opened and indexed
// once. The window is modal, so the libraries do not change meanwhile.
void XMLParamEditor::_run_copy(const QList<CopyInput>& inputs, const CopyRunShape& shape) {
    const LibraryWorkspace& ws = *_workspace;
    ClipboardEntryBuilder builder(ws.sources(), ws._xml_parent_by_id(), ws.pending_libx_files());
    CopyBufferMerge merge;
    QString first_caption;
    qsizetype running = 0;
    {
        CopyProgressWindow progress(this, shape.maximum);
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const CopyInput& input = inputs[i];
            if (!input.elem)
                continue;
            if (std::optional<ClipboardEntry> entry = builder._copy_single_item(input.elem, input.kind)) {
                if (merge.empty())
                    first_caption = copy_caption(input.elem);
                merge.add(std::move(*entry));
                running += input.weight;
            }
            const auto [percent, value] = shape.progress(i + 1, running);
            progress.show_progress(percent, value);
            if (_copy_progress_observer)
                _copy_progress_observer(progress);
        }
    }
    if (merge.empty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось скопировать выбранные элементы"));
        return;
    }
    copy_buffer_ = std::make_shared<const CopyBuffer>(merge.take());
    plain_box::information(this, QStringLiteral("Скопировано"),
                           copy_report_text(*copy_buffer_, first_caption, shape.closing));
}

void XMLParamEditor::_copy_tree_items(const QList<QTreeWidgetItem*>& items) {
    if (items.isEmpty())
        return;
    run_guarded(this, [&] {
        QList<CopyInput> inputs;
        qsizetype total = 0;
        for (QTreeWidgetItem* row : items) {
            const QString kind = tree_row_kind(row);
            const xml::ElementPtr elem = tree_row_element(row);
            if (!elem || (kind != ROW_KIND_FOLDER && kind != ROW_KIND_ITEM)) {
                inputs.append(CopyInput{});
                continue;
            }
            const qsizetype weight = kind == ROW_KIND_FOLDER ? _count_child_items(elem) : 1;
            total += weight;
            inputs.append(CopyInput{elem, kind, weight});
        }
        CopyRunShape shape;
        shape.maximum = int(std::max<qsizetype>({total, items.size(), 1}));
        shape.progress = [total](qsizetype, qsizetype running) {
            return std::pair<int, int>(total > 0 ? int(running * 100 / total) : 0, int(running));
        };
        shape.closing = QStringLiteral("\n\nТеперь выберите целевую папку или библиотеку и нажмите «Вставить».");
        _run_copy(inputs, shape);
    });
}

void XMLParamEditor::_copy_filtered_elements(const QList<xml::ElementPtr>& elements) {
    if (elements.isEmpty())
        return;
    run_guarded(this, [&] {
        QList<CopyInput> inputs;
        inputs.reserve(elements.size());
        for (const xml::ElementPtr& elem : elements)
            inputs.append(CopyInput{elem, ROW_KIND_ITEM, 1});
        const qsizetype n = elements.size();
        CopyRunShape shape;
        shape.maximum = int(std::max<qsizetype>(n, 1));
        shape.progress = [n](qsizetype position, qsizetype) {
            return std::pair<int, int>(int(position * 100 / n), int(position));
        };
        shape.closing = QStringLiteral(
            "\n\nТеперь выберите целевую папку или библиотеку в дереве элементов и нажмите «Вставить» (Ctrl+V).");
        _run_copy(inputs, shape);
    });
}

} // namespace kolmo
