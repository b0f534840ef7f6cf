/*
 * Compares a library with its recorded disk signature and body baseline before a save and returns
 * the first reason to stop. The disk tests come first and run from the most to the least specific
 * cause, then the body is tested for loss of content. Nothing is written or recorded here;
 * _save_guard_message wraps the reason into the text for the user.
 */
#include "library/save_guard.h"

#include "app/text.h"
#include "library/safe_replace.h"
#include "library/save_baseline.h"
#include "library/save_target.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace kolmo {

std::optional<QString> _save_guard_reason(const SourceMeta& meta, const xml::ElementPtr& body,
                                          bool deletion_confirmed) {
    // Without a recorded signature there is nothing to compare the file with, so only the body
    // tests apply.
    if (meta._disk_signature) {
        const auto now = _disk_signature(meta.path);
        if (!now)
            return QStringLiteral("Исходный файл больше не найден по пути, с которого он был загружен. Возможно, файл "
                                  "вручную переименовали, переместили или удалили во время работы программы.");
        // Another file under the name (a link of the chain or a folder on the way turned, or the
        // library's folder renamed and another put in its place): the save would go into another
        // file, or through a link someone else may have laid, which the write would refuse in the
        // same words.
        if (now->device != meta._disk_signature->device || now->inode != meta._disk_signature->inode) {
            // Identity is tested before the full comparison below, which would also fail for
            // another file but would report it merely as changed. The target is resolved only now,
            // to name the file the path leads to.
            const auto target = _replacing_write_target(meta.path);
            const QString given = QDir::cleanPath(QFileInfo(meta.path).absoluteFilePath());
            if (!target)
                return QStringLiteral("Не удалось сохранить библиотеку %1: %2")
                    .arg(QDir::toNativeSeparators(given), target.error());
            return _other_file_refusal_text(meta.path, target->path());
        }
        // Device and inode are equal by this point, so the difference lies in the size or one of
        // the times.
        if (*now != *meta._disk_signature)
            return QStringLiteral("Файл на диске был изменён или заменён после его загрузки. Возможно, его сохранил "
                                  "другой экземпляр программы.");
    }
    if (!body || body->tag() != u"Body")
        return QStringLiteral("В памяти отсутствует корректный узел <Body>.");

    BodyState state;
    state.caption = strip(body->get(u"Caption"));
    state.items = _count_items(*body);  // caption and count only: no serialising and hashing here
    // With no saved count the current one stands in for it, so neither count check can fire; the
    // caption falls back in the same way.
    const qsizetype old_items = std::max<qsizetype>(0, meta._saved_item_count.value_or(state.items));
    const QString old_caption = meta._saved_caption.value_or(state.caption);

    if (!deletion_confirmed) {
        if (old_items > 0 && state.items == 0)
            return QStringLiteral("В загруженной версии было элементов: %1, а перед сохранением стало 0 без "
                                  "подтверждённой операции удаления.")
                .arg(old_items);
        // The limit is a tenth by integer division: from 200 items, 19 are refused and 20 pass;
        // from 25, 1 is refused and 2 pass. Below 20 old items only a drop to zero is stopped.
        if (old_items >= 20 && state.items < std::max<qsizetype>(1, old_items / 10))
            return QStringLiteral("Количество элементов подозрительно уменьшилось с %1 до %2 без подтверждённой "
                                  "операции удаления.")
                .arg(old_items)
                .arg(state.items);
    }
    // Stops the save even after a confirmed deletion. A changed caption passes, and so does one
    // that was already empty in the baseline.
    if (!old_caption.isEmpty() && state.caption.isEmpty())
        return QStringLiteral("Исчезло название библиотеки.");
    return std::nullopt;
}

QString _save_guard_message(const SourceMeta& meta, const QString& reason) {
    const QString file = !meta.path.isEmpty()       ? meta.path
                         : !meta.filename.isEmpty() ? meta.filename
                                                    : QStringLiteral("библиотека");
    return QStringLiteral("Сохранение остановлено защитой данных.\n\nФайл: ") + file + QStringLiteral("\nПричина: ") +
           reason +
           QStringLiteral("\n\nОригинальный файл не изменён. Перезагрузите библиотеку или восстановите состояние "
                          "через историю изменений.");
}

} // namespace kolmo
