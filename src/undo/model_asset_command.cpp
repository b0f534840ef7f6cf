/*
 * Switches an element's model file between two stored contents, for doing and undoing one change.
 * The constructor normalises the paths once; execute and undo both go through _apply, which checks
 * that the path stays inside the library and then hands the work to the undo context. Releasing
 * the cache drops the contents, the element and the context, after which _apply refuses.
 */
#include "undo/model_asset_command.h"

#include "app/error.h"
#include "app/text.h"
#include "undo/undo_context.h"

#include <QDir>
#include <QFileInfo>

namespace kolmo {

namespace {

bool is_content_folder(QStringView segment) { return casefold(segment) == QLatin1String("content"); }

// "Content/…" with real names only: no empty, "." or ".." segment and no drive.
bool archive_path_inside_content(const QString& archive_path) {
    // "Content/a/b" passes, and so does "content/a". "Content" alone has one segment and fails,
    // while "Content//a" fails on its empty segment.
    const QStringList segments = archive_path.split(QLatin1Char('/'));
    if (segments.size() < 2 || !is_content_folder(segments.first()))
        return false;
    for (const QString& s : segments)
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..") || s.contains(QLatin1Char(':')))
            return false;
    return true;
}

// The normalised disk path lies inside the library file's folder: a folder library's model is found
// under its Content folder or beside the library file.
bool disk_path_inside_library_folder(const QString& library_path, const QString& disk_path) {
    if (library_path.isEmpty())
        return false;
    // For a library in /lib, the file /lib/Content/a gives "Content/a" and is accepted, while
    // /other/a gives "../other/a" and is refused. On Windows a path on another drive comes back
    // absolute, hence the test below.
    const QString relative = QFileInfo(library_path).absoluteDir().relativeFilePath(disk_path);
    if (relative.isEmpty() || relative == QLatin1String(".") || QDir::isAbsolutePath(relative))
        return false;
    // Compares whole segments, so a name such as "a..b" is still allowed.
    return !relative.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

} // namespace

QString _model_command_path(const QString& path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The guid is read from the member element_, as the parameter has already been moved from; this
// needs element_ to be declared before element_guid_. Backslashes in the archive path become
// slashes because the later check splits on slashes alone.
ModelAssetCommand::ModelAssetCommand(UndoContext* context, xml::ElementPtr element, ModelAssetCommandArgs args)
    : context_(context),
      element_(std::move(element)),
      element_guid_(element_ ? element_->get(u"Guid") : QString()),
      library_path_(_model_command_path(args.library_path)),
      is_libx_(args.is_libx),
      archive_path_(QString(args.archive_path).replace(QLatin1Char('\\'), QLatin1Char('/'))),
      disk_path_(_model_command_path(args.disk_path)),
      before_data_(std::move(args.before_data)),
      after_data_(std::move(args.after_data)),
      description_(args.description.isEmpty() ? QStringLiteral("Изменение модели") : args.description) {}

bool ModelAssetCommand::_paths_inside_library() const {
    if (is_libx_)
        return archive_path_inside_content(archive_path_);
    // Without a disk path the context refuses with its own reason.
    return disk_path_.isEmpty() || disk_path_inside_library_folder(library_path_, disk_path_);
}

// Execute passes the content after the change as desired and the one before as expected; undo
// swaps them. The error of the previous call is cleared first, so it cannot be taken for this
// one's.
bool ModelAssetCommand::_apply(const std::optional<QByteArray>& desired, const std::optional<QByteArray>& expected) {
    last_error_.clear();
    if (!context_) {
        last_error_ = MODEL_ASSET_RELEASED;
        return false;
    }
    if (!_paths_inside_library()) {
        last_error_ = MODEL_ASSET_OUTSIDE_CONTENT;
        return false;
    }
    try {
        return context_->_apply_model_asset_command_state(*this, desired, expected);
    } catch (const std::exception& e) {
        last_error_ = exception_text(e);
    } catch (...) {
    }
    // Reached after an exception; gives a general reason when it was not a std::exception or its
    // text was empty.
    if (last_error_.isEmpty())
        last_error_ = MODEL_ASSET_FAILED;
    return false;
}

// An absent file and an empty one both count as 0, and so does the step once its cache is
// released.
qint64 ModelAssetCommand::get_memory_size() const {
    return (before_data_ ? before_data_->size() : 0) + (after_data_ ? after_data_->size() : 0);
}

void ModelAssetCommand::release_cache() {
    before_data_.reset();
    after_data_.reset();
    element_.reset();
    // The null context is what _apply tests to report a released step. The paths, guid and
    // description stay readable.
    context_ = nullptr;
}

QList<xml::ElementPtr> ModelAssetCommand::touched_elements() const {
    return element_ ? QList<xml::ElementPtr>{element_} : QList<xml::ElementPtr>{};
}

} // namespace kolmo
