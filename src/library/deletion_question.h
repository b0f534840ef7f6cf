#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

// One row accepted for deletion, as the confirmation sees it.
struct DeletionCandidate {
    QString kind;                       // "folder" or "item"
    std::optional<QString> caption;     // the Caption as stored; absent when the Item has none
};

struct DeletionQuestion {
    QString title;
    QString text;
    bool operator==(const DeletionQuestion&) const = default;
};

// The confirmation asked before the candidates are deleted; the counts are of the chosen rows only.
DeletionQuestion deletion_question(const QList<DeletionCandidate>& candidates);

} // namespace kolmo
