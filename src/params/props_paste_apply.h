#pragma once
#include "library/xml_element.h"
#include "params/props_paste_plan.h"
#include "params/props_paste_reading.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kolmo {

// What one target's operations put in: the records inserted and the properties they replaced.
struct PropsPasteWritten {
    qsizetype inserted = 0;
    qsizetype replaced = 0;
};

// Carries out the planned operations of many targets, one target after the other. The records of
// an operation take the place of the first property of that name (the others of that name go),
// or are appended when there is none; every other child keeps its place. An empty Tag is left out.
// The pasted records' texts are handed out in bulk (each text's count is changed once, when the
// applier goes), and targets that list their properties as the one before them are matched
// against its layout instead of looking each name up again.
class PropsPasteApplier {
public:
    PropsPasteApplier();
    ~PropsPasteApplier();
    PropsPasteApplier(const PropsPasteApplier&) = delete;
    PropsPasteApplier& operator=(const PropsPasteApplier&) = delete;

    PropsPasteWritten apply(xml::Element& props_node, const QList<PropsPasteOperation>& operations);

private:
    struct Maker;
    struct Seen {
        QString name;
        int op = -1;            // the operation of that name, -1 for none
        bool property = false;  // a <Property> child at all
    };
    Maker& maker_of(const xml::ElementPtr& node);
    void prepare(const QList<PropsPasteOperation>& operations);

    PropertyReader reader_;
    std::unordered_map<const void*, xml::BulkCopies> texts_;   // by identity: one per distinct text
    std::unordered_map<const xml::Element*, std::unique_ptr<Maker>> makers_;
    // The operation list last prepared (held, so its address names it), its names and makers.
    QList<PropsPasteOperation> operations_;
    QHash<QString, int> op_of_name_;
    std::vector<std::vector<Maker*>> op_makers_;
    std::vector<Seen> seen_;   // the previous target's children
    std::vector<int> match_;
    std::vector<qsizetype> first_at_;
};

// One target alone.
void _apply_props_paste_operations(xml::Element& props_node, const QList<PropsPasteOperation>& operations);

} // namespace kolmo
