#pragma once
#include "library/xml_element.h"
#include "undo/parameter_snapshot_set.h"

#include <QList>
#include <QString>

namespace kolmo {

class LibraryWorkspace;

// One change of parameters as one undo step. Construct it with the elements the change may touch
// (their properties are captured), change the XML, then commit(): the elements that changed are
// re-indexed in one pass and one step is recorded. An edit that is not committed, or whose
// re-index or recording fails, puts every changed element back exactly as it was; a restore that
// fails is reported, never swallowed.
class ParameterEdit {
public:
    ParameterEdit(LibraryWorkspace& workspace, const QList<xml::ElementPtr>& elements, QString description);
    ParameterEdit(const ParameterEdit&) = delete;
    ParameterEdit& operator=(const ParameterEdit&) = delete;
    // Not committed: puts the changed elements back; a failed restore goes to the workspace's
    // parameter_restore_failed signal on the next turn of the event loop (its receiver shows a box,
    // which must not run in a destructor, perhaps during stack unwinding).
    ~ParameterEdit();

    const ParameterSnapshotSet& before() const { return before_; }
    const QString& description() const { return description_; }
    // For a change whose description counts what it did.
    void set_description(QString description) { description_ = std::move(description); }

    // True when one step was recorded; false when nothing changed or the history refused the step
    // (the change then stays, as a refused step of any kind does). Once the changed elements are
    // re-indexed, parameters_changed names them, recorded or not. When the re-index or the
    // recording throws, every element is put back and the error passes on; a restore that fails
    // too adds its reason to the error.
    bool commit();
    // Puts every changed element back now; a restore that fails throws with its reason.
    void rollback();

private:
    LibraryWorkspace& workspace_;
    ParameterSnapshotSet before_;
    QString description_;
    bool done_ = false;
};

} // namespace kolmo
