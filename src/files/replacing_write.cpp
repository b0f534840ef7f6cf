#include "files/replacing_write.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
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

bool own(const HeldStatus& s) {
#ifdef _WIN32
    Q_UNUSED(s);
    return true;
#else
    return s.owner == quint32(::geteuid());
#endif
}

// The temporary files an interrupted write of this target left beside it; one that cannot go is
// tried again next time.
void remove_stale(const HeldFolder& folder, const QString& target_name, const QStringList& infixes) {
    QStringList escaped;
    for (const QString& infix : infixes)
        escaped.append(QRegularExpression::escape(infix));
    const QRegularExpression ours(QStringLiteral("^\\.") + QRegularExpression::escape(target_name) + QStringLiteral("(") +
                                  escaped.join(QLatin1Char('|')) + QStringLiteral(")[A-Za-z0-9]{6}\\.tmp$"));
    for (const QString& name : folder.names()) {
        if (!ours.match(name).hasMatch())
            continue;
        try {
            const std::optional<HeldStatus> st = folder.status_of(name);
            if (st && st->file.regular && !st->link && own(*st))
                folder.remove_if_same(name, st->identity);
        } catch (const OsError&) {
        }
    }
}

} // namespace

void _set_replacing_write_probe(std::function<void(WriteStep, const ReplacingWrite&)> p) { probe() = std::move(p); }

ReplacingWrite::ReplacingWrite(const QString& target, const QString& infix, const QStringList& stale_infixes)
    : target_(target), target_name_(QFileInfo(target).fileName()), folder_(QFileInfo(target).absolutePath()) {
    start(infix, stale_infixes);
}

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
    remove_stale(folder_, target_name_, stale_infixes.isEmpty() ? QStringList{infix} : stale_infixes);
    const QString head = QLatin1Char('.') + target_name_ + infix;
    for (int attempt = 0;; ++attempt) {
        try {
            temp_.emplace(HeldFile::create_new(folder_, head + random_part() + QStringLiteral(".tmp"), 0600));
            break;
        } catch (const OsError& e) {
#ifdef _WIN32
            const bool taken = e.code() == EEXIST || e.code() == ERROR_FILE_EXISTS;
#else
            const bool taken = e.code() == EEXIST;
#endif
            if (!taken || attempt >= 100)
                throw;
        }
    }
    step_done(WriteStep::TempCreated);
}

ReplacingWrite::~ReplacingWrite() {
    if (committed_ || !temp_)
        return;
    const FileIdentity identity = temp_->identity();
    const QString name = temp_->name();
    temp_.reset();
    folder_.remove_if_same(name, identity);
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
    folder_.rename(temp_->name(), target_name_);
    committed_ = true;
    // Between the look and the rename another user may still have put something else under the
    // temporary name; then that went in place of the file, and the write is no success.
    const std::optional<HeldStatus> placed = folder_.status_of(target_name_);
    if (!placed || placed->link || placed->identity != temp_->identity())
        throw SwappedFileError(_swapped_at_rename_cause(temp_path(), target_));
    step_done(WriteStep::Renamed);
}

bool ReplacingWrite::renamed() const { return committed_; }

} // namespace kolmo
