/*
 * Builds the title and text of the question asked before a deletion. One candidate gets wording
 * for its kind plus its caption, any other number gets counts, and both branches end with the undo
 * hint.
 */
#include "library/deletion_question.h"

#include <QStringList>

namespace kolmo {

DeletionQuestion deletion_question(const QList<DeletionCandidate>& candidates) {
    DeletionQuestion q;
    if (candidates.size() == 1) {
        const DeletionCandidate& only = candidates.first();
        const bool folder = only.kind == u"folder";
        q.title = folder ? QStringLiteral("Удалить папку") : QStringLiteral("Удалить элемент");
        q.text = folder ? QStringLiteral("Удалить папку и всё содержимое?") : QStringLiteral("Удалить элемент?");
        if (only.caption && !only.caption->isEmpty())
            q.text += QStringLiteral("\n\n") + *only.caption;
    } else {
        qsizetype folders = 0;
        for (const DeletionCandidate& c : candidates)
            folders += c.kind == u"folder" ? 1 : 0;
        // Whatever is not a folder counts as an item, so five rows with two folders read "папок:
        // 2, элементов: 3". A zero count is left out.
        const qsizetype items = candidates.size() - folders;
        QStringList parts;
        if (folders > 0)
            parts << QStringLiteral("папок: ") + QString::number(folders);
        if (items > 0)
            parts << QStringLiteral("элементов: ") + QString::number(items);
        q.title = QStringLiteral("Удалить элементы");
        q.text = QStringLiteral("Удалить выбранные объекты?\n\n") + parts.join(QStringLiteral(", "));
    }
    q.text += QStringLiteral("\n\nДействие можно отменить через Ctrl+Z.");
    return q;
}

} // namespace kolmo
