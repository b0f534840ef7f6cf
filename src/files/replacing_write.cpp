#include "files/replacing_write.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/ownership.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kolmo {

namespace {

std::function<void(WriteStep, const ReplacingWrite&)>& probe() {
    static std::function<void(WriteStep, const ReplacingWrite&)> p;
    return p;
}

QString random_part() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 6; ++i)
        out.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]));
    return out;
}

// What the last listing of a folder found that may be a temporary file, and the folder's
// modification time after this run last changed it. A folder nobody else changed since is not
// listed again: a batch of new files in one folder stays linear, and what earlier runs left was
// there at the first listing.
struct Listing {
    qint64 mtime_ns = 0;
    QSet<QString> candidates;
};

std::mutex& listings_mutex() {
    static std::mutex m;
    return m;
}

std::map<std::pair<quint64, quint64>, Listing>& listings() {
    static std::map<std::pair<quint64, quint64>, Listing> l;
    return l;
}

std::pair<quint64, quint64> key_of(const HeldStatus& folder) { return {folder.identity.device, folder.identity.inode}; }

QList<QString> temp_candidates(const HeldFolder& folder) {
    const HeldStatus own = folder.own_status();
    {
        const std::lock_guard lock(listings_mutex());
        const auto it = listings().find(key_of(own));
        if (it != listings().end() && it->second.mtime_ns == own.file.mtime_ns)
            return it->second.candidates.values();
    }
    Listing listing{own.file.mtime_ns, {}};
    for (const QString& name : folder.names())
        if (name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tmp")))
            listing.candidates.insert(name);
    const QList<QString> out = listing.candidates.values();
    const std::lock_guard lock(listings_mutex());
    listings()[key_of(own)] = std::move(listing);
    return out;
}

// After this run's own change of the folder (gone: a name that went).
void note_own_change(const HeldFolder& folder, const QString& gone = QString()) {
    try {
        const HeldStatus own = folder.own_status();
        const std::lock_guard lock(listings_mutex());
        const auto it = listings().find(key_of(own));
        if (it == listings().end())
            return;
        it->second.mtime_ns = own.file.mtime_ns;
        if (!gone.isEmpty())
            it->second.candidates.remove(gone);
    } catch (const OsError&) {
    }
}

// The temporary files an interrupted write of this target left beside it; one that cannot go is
// tried again next time.
void remove_stale(const HeldFolder& folder, const QString& target_name, const QStringList& infixes) {
    QStringList escaped;
    for (const QString& infix : infixes)
        escaped.append(QRegularExpression::escape(infix));
    const QRegularExpression ours(QStringLiteral("^\\.") + QRegularExpression::escape(target_name) + QStringLiteral("(") +
                                  escaped.join(QLatin1Char('|')) + QStringLiteral(")[A-Za-z0-9]{6}\\.tmp$"));
    for (const QString& name : temp_candidates(folder)) {
        if (!ours.match(name).hasMatch())
            continue;
        try {
            const std::optional<HeldStatus> st = folder.status_of(name);
            if (!st)
                note_own_change(folder, name);
            else if (st->file.regular && !st->link && is_users(st->owner) && folder.remove_if_same(name, st->identity))
                note_own_change(folder, name);
        } catch (const OsError&) {
        }
    }
}

bool name_taken(const OsError& e) {
#ifdef _WIN32
    return e.code() == EEXIST || e.code() == ERROR_FILE_EXISTS;
#else
    return e.code() == EEXIST;
#endif
}

} // namespace

HeldFile create_write_temp(const HeldFolder& folder, const QString& target_name, const QString& infix,
                           const QStringList& stale_infixes) {
    remove_stale(folder, target_name, stale_infixes.isEmpty() ? QStringList{infix} : stale_infixes);
    QString head = QLatin1Char('.') + target_name + infix;
    for (int attempt = 0;; ++attempt) {
        try {
            HeldFile temp = HeldFile::create_new(folder, head + random_part() + QStringLiteral(".tmp"), 0600);
            note_own_change(folder);
            return temp;
        } catch (const OsError& e) {
            // A name too long to take a head and tail: a name of the write's own.
            if (e.code() == ENAMETOOLONG && head.size() > infix.size()) {
                head = infix;
                continue;
            }
            if (!name_taken(e) || attempt >= 100)
                throw;
        }
    }
}

void _note_own_folder_change(const HeldFolder& folder) { note_own_change(folder); }

void _set_replacing_write_probe(std::function<void(WriteStep, const ReplacingWrite&)> p) { probe() = std::move(p); }

ReplacingWrite::ReplacingWrite(const QString& target, const QString& infix, const QStringList& stale_infixes)
    : ReplacingWrite(walked_entry(target), infix, stale_infixes) {}

ReplacingWrite::ReplacingWrite(const WalkedEntry& target, const QString& infix, const QStringList& stale_infixes)
    : ReplacingWrite(target.folder, target.name, infix, stale_infixes) {}

ReplacingWrite::ReplacingWrite(const HeldFolder& folder, const QString& name, const QString& infix,
                               const QStringList& stale_infixes)
    : target_(folder.file_path(name)), target_name_(name), folder_(folder) {
    start(infix, stale_infixes);
}

void ReplacingWrite::start(const QString& infix, const QStringList& stale_infixes) {
    noted_ = folder_.status_of(target_name_);
    if (noted_ && noted_->link)
        refuse_swapped();
    // A folder, FIFO or device under the name is no file to replace.
    if (noted_ && !noted_->file.regular)
        throw OsError(system_error_text(noted_->folder ? EISDIR : EEXIST), noted_->folder ? EISDIR : EEXIST);
    temp_.emplace(create_write_temp(folder_, target_name_, infix, stale_infixes));
    step_done(WriteStep::TempCreated);
}

ReplacingWrite::~ReplacingWrite() {
    if (committed_ || !temp_)
        return;
    const FileIdentity identity = temp_->identity();
    const QString name = temp_->name();
    temp_.reset();
    if (folder_.remove_if_same(name, identity))
        note_own_change(folder_);
}

const QString& ReplacingWrite::target() const { return target_; }
const QString& ReplacingWrite::target_name() const { return target_name_; }
const HeldFolder& ReplacingWrite::folder() const { return folder_; }
const std::optional<HeldStatus>& ReplacingWrite::noted() const { return noted_; }
HeldFile& ReplacingWrite::temp() { return *temp_; }
QString ReplacingWrite::temp_path() const { return temp_->path(); }

void ReplacingWrite::refuse_swapped() const { throw SwappedFileError(_swapped_file_cause(target_)); }

HeldFile ReplacingWrite::open_target() const {
    if (!noted_)
        refuse_swapped();
    try {
        HeldFile file = HeldFile::open_existing(folder_, target_name_);
        if (file.status().identity == noted_->identity)
            return file;
    } catch (const OsError& e) {
        if (e.code() != EINVAL
#ifndef _WIN32
            && e.code() != ELOOP && e.code() != ENOENT
#endif
        )
            throw;
    }
    refuse_swapped();
}

void ReplacingWrite::step_done(WriteStep step) const {
    if (probe())
        probe()(step, *this);
}

void ReplacingWrite::commit() {
    temp_->flush_to_disk();
    step_done(WriteStep::TempFlushed);
    temp_->take_mode(noted_);
    step_done(WriteStep::ModeTaken);
    step_done(WriteStep::Renaming);
    if (!temp_->still_named())
        throw SwappedFileError(_swapped_file_cause(temp_path()));
    const std::optional<HeldStatus> now = folder_.status_of(target_name_);
    if (noted_ ? !now || now->link || now->identity != noted_->identity : now.has_value())
        refuse_swapped();
    step_done(WriteStep::Checked);
    try {
        folder_.rename(temp_->name(), target_name_);
    } catch (const OsError& e) {
        // The temporary name was taken away between the look and the rename: nothing was replaced.
        if (e.code() == ENOENT)
            throw SwappedFileError(_swapped_file_cause(temp_path()));
        throw;
    }
    committed_ = true;
    note_own_change(folder_);
    // Between the look and the rename another user may still have put something else under the
    // temporary name; then that went in place of the file, and the write is no success.
    const std::optional<HeldStatus> placed = folder_.status_of(target_name_);
    if (!placed || placed->link || placed->identity != temp_->identity())
        throw SwappedFileError(_swapped_at_rename_cause(temp_path(), target_));
    step_done(WriteStep::Renamed);
}

bool ReplacingWrite::renamed() const { return committed_; }

} // namespace kolmo
