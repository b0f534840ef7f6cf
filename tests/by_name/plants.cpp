// By-name file calls for the by-name check's own test, one kind to an object: the file is compiled
// once per kind, KOLMO_PLANT_<kind> defined, and each object must be refused outside src/files.
// The kinds named read_... must pass: reads by name, images written into a device, our own functions
// named like the C library's, comments and strings naming writes. Nothing here is ever run.
#if defined(KOLMO_PLANT_open)
#include <fcntl.h>
// O_CREAT makes a missing file and O_TRUNC empties an existing one; the mode 0600 is used only
// when the file is created.
int planted(const char* name) { return open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600); }
#elif defined(KOLMO_PLANT_openat)
#include <fcntl.h>
// A relative name is looked up from the folder's descriptor, and O_EXCL makes the call fail if the
// name already exists.
int planted(int folder, const char* name) { return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0600); }
#elif defined(KOLMO_PLANT_creat)
#include <fcntl.h>
// The same as open() with O_WRONLY, O_CREAT and O_TRUNC, but with no flags in sight to show that
// it writes.
int planted(const char* name) { return creat(name, 0600); }
#elif defined(KOLMO_PLANT_rename)
#include <cstdio>
// The unqualified spelling; the next kind reaches the same C function through std::.
int planted(const char* from, const char* to) { return rename(from, to); }
#elif defined(KOLMO_PLANT_std_rename)
#include <cstdio>
int planted(const char* from, const char* to) { return std::rename(from, to); }
#elif defined(KOLMO_PLANT_renameat)
#include <cstdio>
// Both names are taken from the same folder descriptor, so relative names are moved within that
// folder.
int planted(int folder, const char* from, const char* to) { return renameat(folder, from, folder, to); }
#elif defined(KOLMO_PLANT_unlink)
#include <unistd.h>
// Removes the name only; the data stays until the last link and the last open descriptor are gone.
int planted(const char* name) { return unlink(name); }
#elif defined(KOLMO_PLANT_unlinkat)
#include <fcntl.h>
#include <unistd.h>
// AT_REMOVEDIR makes the call act like rmdir(), so it takes an empty folder and not a file.
int planted(int folder, const char* name) { return unlinkat(folder, name, AT_REMOVEDIR); }
#elif defined(KOLMO_PLANT_remove)
#include <cstdio>
// The one-argument remove() of <cstdio>, not the algorithm of the same name; on POSIX it takes
// files and empty folders.
int planted(const char* name) { return std::remove(name); }
#elif defined(KOLMO_PLANT_mkdir)
#include <sys/stat.h>
// The mode is narrowed by the umask, and an existing name is an error.
int planted(const char* name) { return mkdir(name, 0700); }
#elif defined(KOLMO_PLANT_mkdirat)
#include <sys/stat.h>
int planted(int folder, const char* name) { return mkdirat(folder, name, 0700); }
#elif defined(KOLMO_PLANT_rmdir)
#include <unistd.h>
int planted(const char* name) { return rmdir(name); }
#elif defined(KOLMO_PLANT_link)
#include <unistd.h>
// Gives the same file a second name; it fails if the new name is taken.
int planted(const char* from, const char* to) { return link(from, to); }
#elif defined(KOLMO_PLANT_linkat)
#include <fcntl.h>
#include <unistd.h>
// With no flags, a symbolic link given as the source is itself linked, not the file it points to.
int planted(int folder, const char* from, const char* to) { return linkat(folder, from, folder, to, 0); }
#elif defined(KOLMO_PLANT_symlink)
#include <unistd.h>
// The first argument is just the text stored in the link and need not exist; only the second name
// is created.
int planted(const char* from, const char* to) { return symlink(from, to); }
#elif defined(KOLMO_PLANT_symlinkat)
#include <unistd.h>
// The folder applies to the new link alone, which is why it stands between the two names.
int planted(int folder, const char* from, const char* to) { return symlinkat(from, folder, to); }
#elif defined(KOLMO_PLANT_chmod)
#include <sys/stat.h>
int planted(const char* name) { return chmod(name, 0666); }
#elif defined(KOLMO_PLANT_fchmodat)
#include <fcntl.h>
#include <sys/stat.h>
// With no flags, a symbolic link is followed and its target changed.
int planted(int folder, const char* name) { return fchmodat(folder, name, 0666, 0); }
#elif defined(KOLMO_PLANT_chown)
#include <unistd.h>
// Follows a symbolic link to its target, whereas lchown() in the next kind changes the link
// itself.
int planted(const char* name) { return chown(name, 0, 0); }
#elif defined(KOLMO_PLANT_lchown)
#include <unistd.h>
int planted(const char* name) { return lchown(name, 0, 0); }
#elif defined(KOLMO_PLANT_fchownat)
#include <fcntl.h>
#include <unistd.h>
// AT_SYMLINK_NOFOLLOW gives this call the behaviour of lchown().
int planted(int folder, const char* name) { return fchownat(folder, name, 0, 0, AT_SYMLINK_NOFOLLOW); }
#elif defined(KOLMO_PLANT_truncate)
#include <unistd.h>
// Cuts the file to nothing by its name, with no descriptor opened by the caller.
int planted(const char* name) { return truncate(name, 0); }
#elif defined(KOLMO_PLANT_fopen)
#include <cstdio>
// It is the mode "w" that makes this a write: the file is created, or emptied if it exists.
std::FILE* planted(const char* name) { return std::fopen(name, "w"); }
#elif defined(KOLMO_PLANT_freopen)
#include <cstdio>
// Closes whatever stdout was attached to, then attaches it to the named file for appending; the
// result is stdout itself, or null on failure.
std::FILE* planted(const char* name) { return std::freopen(name, "a", stdout); }
#elif defined(KOLMO_PLANT_mkstemp)
#include <cstdlib>
// The trailing X characters are overwritten with the name chosen, so the pattern must be a
// writable array and not a string literal.
int planted(char* pattern) { return mkstemp(pattern); }
#elif defined(KOLMO_PLANT_mkostemp)
#include <cstdlib>
#include <fcntl.h>
// Works as mkstemp(), with the close-on-exec flag set on the new descriptor from the start.
int planted(char* pattern) { return mkostemp(pattern, O_CLOEXEC); }
#elif defined(KOLMO_PLANT_mkdtemp)
#include <cstdlib>
// Returns the caller's own pattern, now holding the new folder's name, or null on failure.
char* planted(char* pattern) { return mkdtemp(pattern); }
#elif defined(KOLMO_PLANT_mkfifo)
#include <sys/stat.h>
int planted(const char* name) { return mkfifo(name, 0600); }
#elif defined(KOLMO_PLANT_mknod)
#include <sys/stat.h>
// S_IFREG asks for an ordinary empty file, for which the device number is ignored.
int planted(const char* name) { return mknod(name, S_IFREG | 0600, 0); }
#elif defined(KOLMO_PLANT_filesystem_remove)
#include <filesystem>
// A missing path gives false; other failures throw, since no error code is passed.
bool planted(const std::filesystem::path& p) { return std::filesystem::remove(p); }
#elif defined(KOLMO_PLANT_filesystem_remove_all)
#include <filesystem>
// Deletes a folder with all its contents and returns the number of entries removed, 0 if the path
// did not exist.
std::uintmax_t planted(const std::filesystem::path& p) { return std::filesystem::remove_all(p); }
#elif defined(KOLMO_PLANT_filesystem_rename)
#include <filesystem>
void planted(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::rename(from, to); }
#elif defined(KOLMO_PLANT_filesystem_copy)
#include <filesystem>
// With the default options, a folder's files are copied but not its subfolders' contents, and an
// existing target file is an error.
void planted(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::copy(from, to); }
#elif defined(KOLMO_PLANT_filesystem_copy_file)
#include <filesystem>
bool planted(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code failed;
    // This overload reports failure in the error code and returns false instead of throwing.
    return std::filesystem::copy_file(from, to, failed);
}
#elif defined(KOLMO_PLANT_filesystem_copy_symlink)
#include <filesystem>
// Copies the link itself, not the file it points to.
void planted(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::copy_symlink(from, to); }
#elif defined(KOLMO_PLANT_filesystem_create_directory)
#include <filesystem>
// The parent must exist already; create_directories() in the next kind makes the missing parents
// too.
bool planted(const std::filesystem::path& p) { return std::filesystem::create_directory(p); }
#elif defined(KOLMO_PLANT_filesystem_create_directories)
#include <filesystem>
bool planted(const std::filesystem::path& p) { return std::filesystem::create_directories(p); }
#elif defined(KOLMO_PLANT_filesystem_create_symlink)
#include <filesystem>
// The target comes first and the link to be made second.
void planted(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::create_symlink(from, to); }
#elif defined(KOLMO_PLANT_filesystem_create_directory_symlink)
#include <filesystem>
void planted(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directory_symlink(from, to);
}
#elif defined(KOLMO_PLANT_filesystem_create_hard_link)
#include <filesystem>
void planted(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::create_hard_link(from, to); }
#elif defined(KOLMO_PLANT_filesystem_permissions)
#include <filesystem>
// Without further options the given permissions replace the old ones.
void planted(const std::filesystem::path& p) { std::filesystem::permissions(p, std::filesystem::perms::all); }
#elif defined(KOLMO_PLANT_filesystem_resize_file)
#include <filesystem>
void planted(const std::filesystem::path& p) { std::filesystem::resize_file(p, 0); }
#elif defined(KOLMO_PLANT_ofstream)
#include <fstream>
#include <string>
bool planted(const std::string& name) {
    // The constructor already opens the file and empties it, so no open() call appears.
    std::ofstream out(name);
    out << 1;
    // A failed open also ends up here as false, because writing to a stream in a failed state does
    // nothing.
    return bool(out);
}
#elif defined(KOLMO_PLANT_fstream)
#include <fstream>
#include <string>
bool planted(const std::string& name) {
    // With both in and out, the file must exist already; its contents are kept and the write
    // starts at the beginning.
    std::fstream out(name, std::ios::in | std::ios::out);
    out << 1;
    return bool(out);
}
#elif defined(KOLMO_PLANT_qfile_remove)
#include <QFile>
// The static form takes the path directly; in the member form of the next kind the path is given
// to the object and remove() has no argument.
bool planted(const QString& path) { return QFile::remove(path); }
#elif defined(KOLMO_PLANT_qfile_remove_member)
#include <QFile>
bool planted(const QString& path) { return QFile(path).remove(); }
#elif defined(KOLMO_PLANT_qfile_rename)
#include <QFile>
bool planted(const QString& from, const QString& to) { return QFile::rename(from, to); }
#elif defined(KOLMO_PLANT_qfile_rename_member)
#include <QFile>
bool planted(const QString& from, const QString& to) { return QFile(from).rename(to); }
#elif defined(KOLMO_PLANT_qfile_copy)
#include <QFile>
// Qt's copy does not overwrite: it returns false if the target exists.
bool planted(const QString& from, const QString& to) { return QFile::copy(from, to); }
#elif defined(KOLMO_PLANT_qfile_copy_member)
#include <QFile>
bool planted(const QString& from, const QString& to) { return QFile(from).copy(to); }
#elif defined(KOLMO_PLANT_qfile_link)
#include <QFile>
// The link is created under the second name and points to the first.
bool planted(const QString& from, const QString& to) { return QFile::link(from, to); }
#elif defined(KOLMO_PLANT_qfile_link_member)
#include <QFile>
bool planted(const QString& from, const QString& to) { return QFile(from).link(to); }
#elif defined(KOLMO_PLANT_qfile_set_permissions)
#include <QFile>
// Sets the whole permission set, so writing by others is all that remains.
bool planted(const QString& path) { return QFile::setPermissions(path, QFileDevice::WriteOther); }
#elif defined(KOLMO_PLANT_qfile_set_permissions_member)
#include <QFile>
bool planted(const QString& path) { return QFile(path).setPermissions(QFileDevice::WriteOther); }
#elif defined(KOLMO_PLANT_qfile_move_to_trash)
#include <QFile>
bool planted(const QString& path) { return QFile::moveToTrash(path); }
#elif defined(KOLMO_PLANT_qfile_resize)
#include <QFile>
bool planted(const QString& path) { return QFile::resize(path, 0); }
#elif defined(KOLMO_PLANT_qfile_split_over_lines)
#include <QFile>
// The call is broken after "::" and around its argument, so no single line holds the whole of it.
bool planted(const QString& path) {
    return QFile::
        remove(
            path);
}
#elif defined(KOLMO_PLANT_qdir_mkpath)
#include <QDir>
// A default QDir is the current folder; mkpath() makes missing parents and returns true if the
// path exists already.
bool planted(const QString& path) { return QDir().mkpath(path); }
#elif defined(KOLMO_PLANT_qdir_mkdir)
#include <QDir>
// Makes one level only, and the name is taken relative to the folder.
bool planted(const QString& folder, const QString& name) { return QDir(folder).mkdir(name); }
#elif defined(KOLMO_PLANT_qdir_remove)
#include <QDir>
bool planted(const QString& folder, const QString& name) { return QDir(folder).remove(name); }
#elif defined(KOLMO_PLANT_qdir_rename)
#include <QDir>
bool planted(const QString& folder, const QString& from, const QString& to) { return QDir(folder).rename(from, to); }
#elif defined(KOLMO_PLANT_qdir_remove_recursively)
#include <QDir>
// Deletes the folder together with everything in it.
bool planted(const QString& folder) { return QDir(folder).removeRecursively(); }
#elif defined(KOLMO_PLANT_qdir_rmdir)
#include <QDir>
bool planted(const QString& folder, const QString& name) { return QDir(folder).rmdir(name); }
#elif defined(KOLMO_PLANT_qdir_rmpath)
#include <QDir>
// Removes the folder and then its parents, as long as they are empty.
bool planted(const QString& path) { return QDir().rmpath(path); }
#elif defined(KOLMO_PLANT_qsavefile)
#include <QSaveFile>
bool planted(const QString& path) {
    QSaveFile out(path);
    // The data goes to a temporary file first, and only commit() puts it in place of the named
    // one.
    return out.open(QIODevice::WriteOnly) && out.commit();
}
#elif defined(KOLMO_PLANT_qtemporaryfile)
#include <QTemporaryFile>
bool planted() {
    QTemporaryFile out;
    // The file comes into being at open(), not at construction, and is deleted when the object
    // goes out of scope.
    return out.open();
}
#elif defined(KOLMO_PLANT_qtemporarydir)
#include <QTemporaryDir>
// The constructor creates the folder, and the temporary object removes it again at the end of the
// expression.
bool planted() { return QTemporaryDir().isValid(); }
#elif defined(KOLMO_PLANT_qlockfile)
#include <QLockFile>
bool planted(const QString& path) {
    QLockFile lock(path);
    // Waits up to 100 ms; success means that a lock file exists at the path until the object is
    // destroyed.
    return lock.tryLock(100);
}
#elif defined(KOLMO_PLANT_qlockfile_and_remove)
// A second by-name call on the line of an allowed one.
#include <QFile>
#include <QLockFile>
// The removal is reached only while the lock is held.
bool planted(const QString& path) { QLockFile lock(path); return lock.tryLock(100) && QFile::remove(path); }
#elif defined(KOLMO_PLANT_qsettings)
#include <QSettings>
// No path appears at all: the place is worked out from the application's and organisation's names.
void planted() { QSettings().setValue(QStringLiteral("key"), 1); }
#elif defined(KOLMO_PLANT_workbook_new)
#include <xlsxwriter.h>
// The workbook belongs to the caller, and the finished file is written by workbook_close().
lxw_workbook* planted(const char* name) { return workbook_new(name); }
#elif defined(KOLMO_PLANT_workbook_new_opt)
#include <xlsxwriter.h>
lxw_workbook* planted(const char* name, lxw_workbook_options* options) { return workbook_new_opt(name, options); }
#elif defined(KOLMO_PLANT_qimage_save)
#include <QImage>
// No format is given, so it is chosen by the path's suffix.
bool planted(const QImage& image, const QString& path) { return image.save(path); }
#elif defined(KOLMO_PLANT_qpixmap_save)
#include <QPixmap>
bool planted(const QPixmap& pixmap, const QString& path) { return pixmap.save(path, "PNG", 90); }
#elif defined(KOLMO_PLANT_qpicture_save)
#include <QPicture>
// The picture is taken by non-const reference because its save() is not a const method.
bool planted(QPicture& picture, const QString& path) { return picture.save(path); }
#elif defined(KOLMO_PLANT_qimagewriter_named)
#include <QImageWriter>
bool planted(const QImage& image, const QString& path) { return QImageWriter(path).write(image); }
#elif defined(KOLMO_PLANT_qimagewriter_set_file_name)
#include <QImageWriter>
bool planted(const QImage& image, const QString& path) {
    QImageWriter writer;
    // The writer makes and opens its own file for this name.
    writer.setFileName(path);
    return writer.write(image);
}
#elif defined(KOLMO_PLANT_qpdfwriter)
#include <QPdfWriter>
bool planted(const QString& path) { return QPdfWriter(path).newPage(); }
#elif defined(KOLMO_PLANT_qtextdocumentwriter_named)
#include <QTextDocument>
#include <QTextDocumentWriter>
bool planted(const QTextDocument& document, const QString& path) { return QTextDocumentWriter(path).write(&document); }
#elif defined(KOLMO_PLANT_qtextdocumentwriter_set_file_name)
#include <QTextDocument>
#include <QTextDocumentWriter>
bool planted(const QTextDocument& document, const QString& path) {
    QTextDocumentWriter writer;
    writer.setFileName(path);
    return writer.write(&document);
}
#elif defined(KOLMO_PLANT_qimage_save_named_file)
// A QFile given a name and handed unopened to a writer, which opens it for writing itself.
#include <QFile>
#include <QImage>
bool planted(const QImage& image, const QString& path) {
    QFile file(path);
    return image.save(&file, "PNG");
}
#elif defined(KOLMO_PLANT_qimagewriter_set_device_named_file)
#include <QFile>
#include <QImageWriter>
bool planted(const QImage& image, const QString& path) {
    // Declared before the writer, so it is destroyed after it: the writer holds only a pointer to
    // the file.
    QFile file;
    file.setFileName(path);
    QImageWriter writer;
    writer.setDevice(&file);
    return writer.write(image);
}
#elif defined(KOLMO_PLANT_qtextdocumentwriter_named_file)
#include <QFile>
#include <QTextDocument>
#include <QTextDocumentWriter>
bool planted(const QTextDocument& document, const QString& path) {
    QFile file(path);
    // The format is named outright, so it does not hang on the path's suffix.
    return QTextDocumentWriter(&file, "plaintext").write(&document);
}
#elif defined(KOLMO_PLANT_qpdfwriter_named_file)
#include <QFile>
#include <QPdfWriter>
bool planted(const QString& path) {
    QFile file(path);
    return QPdfWriter(&file).newPage();
}
#elif defined(KOLMO_PLANT_read_images)
// Images read by name, and written into a device: what reaches a file there is the device's open.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
// Any failure, in reading or in encoding, gives an empty array.
QByteArray planted(const QString& path) {
    QImage image(path);
    QPixmap pixmap;
    if (!pixmap.load(path) || QImageReader(path).read().isNull())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // All three writes go into the same buffer one after another, so the result holds three PNG
    // images in a row.
    if (!image.save(&buffer, "PNG") || !pixmap.save(&buffer, "PNG") || !QImageWriter(&buffer, "PNG").write(image))
        return {};
    // The byte array is returned by value and so outlives the local buffer.
    return buffer.data();
}
#elif defined(KOLMO_PLANT_read_by_name)
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
QByteArray planted(const QString& path, const std::string& name) {
    // The keyword is needed, since the function stat() hides the structure of the same name.
    struct stat seen {};
    if (stat(name.c_str(), &seen) != 0 || !QFileInfo::exists(path) || QDir(path).entryList().isEmpty() ||
        !std::filesystem::exists(name))
        return {};
    std::ifstream in(name);
    // Stays 0 if the file cannot be opened or does not start with a number.
    int first = 0;
    in >> first;
    QFile file(path);
    // The same class serves the writing kinds; here the ReadOnly mode makes the open a read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() + QByteArray::number(first) : QByteArray();
}
#elif defined(KOLMO_PLANT_read_own_names)
// Our own functions named like the C library's; a comment and a string naming writes:
// QFile::remove(path); unlink(name); QSettings settings;
#include <QString>
// These three are declared but not defined, so the object refers to them as outside names; each
// starts with the name of a C library call that writes.
bool rename_entry(const QString& from, const QString& to);
bool unlink_child(int child);
int mkdir_count();
bool planted(const QString& from) {
    // The calls named in this string are only data passed to our own function.
    return rename_entry(from, QStringLiteral("QFile::remove(path); unlink(name);")) && unlink_child(mkdir_count());
}
#else
#error "No such plant"
#endif
