#pragma once
#include "library/xml_element.h"
#include "library/xml_parent_map.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kolmo {

class UndoManager;

inline const QString DELETION_QUESTION_TITLE = QStringLiteral("Внимание: есть удалённые элементы");

// The deletions a save would make final: the records of the delete steps still on the undo stack.
struct ConfirmableDeletions {
    int records = 0;            // folders and elements alike, one per deleted tree row
    QStringList captions;       // non-empty captions, in stack and record order, repeats kept
    QSet<quint64> bodies;       // identities of the <Body> elements the deletions came from
};

// Walks the undo stack oldest first; with filter_body only the records of that library count.
// A record's library is its recorded Body, else the Body above its parent, else above the element.
ConfirmableDeletions _deletions_on_undo_stack(const UndoManager& manager, const XmlParentMap& parents,
                                              const xml::ElementPtr& filter_body = nullptr);

// The question asked before such a save.
QString _deletion_question_text(const QStringList& captions);

} // namespace kolmo
