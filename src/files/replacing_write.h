#pragma once
#include "files/held_folder.h"
#include "files/path_walk.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo {

// The steps of a replacing write, in their order: between any two another program could move a
// name, and after each the old or the new file must be whole on disk. A library's save passes all;
// other writes skip the library's own (written, validated, backed up).
enum class WriteStep {
    TempCreated,   // the temporary file exists, empty
    TempWritten,   // a library's new bytes are in it
    Validated,     // the library candidate passed validation
    BackedUp,      // the old library has its backup
    TempFlushed,   // the caller's bytes are in it and on disk
    ModeTaken,     // it has the target's mode and group
    Renaming,      // the names are about to be checked and the temporary file renamed
    Checked,       // both names checked, the rename next
    Renamed,       // the temporary file stands under the target's name
};

// The temporary file of a write of target_name in folder: "." + target_name + infix + 6 random letters
// and digits + ".tmp" (infix + the letters + ".tmp" where that name would be too long), created
// exclusively for this user alone (0600) without following a link, after the stale ones of earlier
// runs (names of that form for any of stale_infixes, or infix alone, regular files of this user's)
// went; one that cannot go is tried again next time.
HeldFile create_write_temp(const HeldFolder& folder, const QString& target_name, const QString& infix,
                           const QStringList& stale_infixes = {});

// Tells the sweep that this run itself just changed the folder (a temporary file renamed into place
// or removed), so that a folder nobody else changed is not listed again for the next write.
void _note_own_folder_change(const HeldFolder& folder);

// One write that replaces a file (or makes it where none is): the target, walked to by descriptor
// (path_walk.h: the links of its last part followed where the link rule lets them be), has its folder
// held and its status noted;
// the temporary file (create_write_temp) is made beside it. Everything after goes
// through the held folder and the open temporary file; commit() renames only while the temporary
// name still leads to the open file and the target's name to the noted file, else refuses with the
// text of _swapped_file_text, nothing replaced. A write not committed removes its temporary file
// (by name, and only while it is still that file). The constructor throws OsError for the folder
// or the temporary file, PathRefusedError for a link on the way the walk does not follow; a target
// noted as a link or as no regular file is refused as swapped.
class ReplacingWrite {
public:
    ReplacingWrite(const QString& target, const QString& infix, const QStringList& stale_infixes = {});
    // The same for an entry already walked to.
    ReplacingWrite(const WalkedEntry& target, const QString& infix, const QStringList& stale_infixes = {});
    // The same for the file name in a folder already held (walked to by descriptor): nothing is
    // looked up by path.
    ReplacingWrite(const HeldFolder& folder, const QString& name, const QString& infix,
                   const QStringList& stale_infixes = {});
    ~ReplacingWrite();
    ReplacingWrite(const ReplacingWrite&) = delete;
    ReplacingWrite& operator=(const ReplacingWrite&) = delete;

    const QString& target() const;
    const QString& target_name() const;
    const HeldFolder& folder() const;
    // The target as it was noted at the start; nothing where no file was there.
    const std::optional<HeldStatus>& noted() const;

    HeldFile& temp();
    QString temp_path() const;

    // The noted target, opened for reading by its name in the held folder; refused as swapped when
    // that name now leads to another file.
    HeldFile open_target() const;

    // Tells the probe that the caller finished one of its own steps (a library's written,
    // validated, backed up).
    void step_done(WriteStep step) const;

    // The one finishing call: flushes the temporary file to disk, gives it the noted target's mode
    // and group (or a new file's mode), checks both names, renames it over the target in one step,
    // and checks that what now stands under the target's name is that file (else refused as swapped,
    // with _swapped_at_rename_cause: the old file is gone from the name).
    void commit();
    // True once the rename went through, whether or not the file it put in place was the one written.
    bool renamed() const;

private:
    void start(const QString& infix, const QStringList& stale_infixes);
    [[noreturn]] void refuse_swapped() const;

    QString target_;
    QString target_name_;
    HeldFolder folder_;
    std::optional<HeldStatus> noted_;
    std::optional<HeldFile> temp_;
    bool committed_ = false;
};

// Called at each step of every replacing write with the write itself; tests move names there.
// An empty function sets none.
void _set_replacing_write_probe(std::function<void(WriteStep, const ReplacingWrite&)> probe);

} // namespace kolmo
