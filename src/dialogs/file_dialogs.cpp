/*
 * Shows Qt's file dialogs with sizes, types and dates in Russian. Each get_ function sets the mode
 * of a dialog and hands it to run, which applies the locale and the proxy model, waits for the
 * user and returns one path, or an empty string on cancel.
 */
#include "dialogs/file_dialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace kolmo {

namespace {

// The columns of Qt's file system model.
constexpr int SIZE_COLUMN = 1;
constexpr int TYPE_COLUMN = 2;
constexpr int TIME_COLUMN = 3;

// Built once on first use and kept until the program ends, so the reference stays valid.
const QLocale& russian() {
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QString run(QFileDialog& dialog) {
    russify_file_dialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string where the list is empty, while indexing it would be out of
    // range.
    return dialog.selectedFiles().value(0);
}

} // namespace

QVariant RussianFileListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    // The column numbers hold for QFileSystemModel only, so with another source model, or none,
    // the data passes through unchanged.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QModelIndex name = source.siblingAtColumn(0);
    switch (index.column()) {
    case SIZE_COLUMN:
        return files->isDir(name) ? QString() : russian().formattedDataSize(files->size(name));
    case TYPE_COLUMN:
        // Qt's type names come from the system's language: a folder or a file by its extension.
        if (files->isDir(name))
            return QStringLiteral("Папка");
        // suffix() is the part after the last dot: "plan.xlsx" gives "Файл XLSX" and "a.tar.gz"
        // gives "Файл GZ".
        if (const QString suffix = files->fileInfo(name).suffix(); !suffix.isEmpty())
            return QStringLiteral("Файл ") + suffix.toUpper();
        return QStringLiteral("Файл");
    case TIME_COLUMN:
        return russian().toString(files->lastModified(name), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

void russify_file_dialog(QFileDialog& dialog) {
    dialog.setLocale(russian());
    // setProxyModel does not take ownership, so the dialog is made the parent and deletes the
    // model.
    dialog.setProxyModel(new RussianFileListModel(&dialog));
}

QString get_open_file_name(QWidget* parent, const QString& caption, const QString& filter) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog);
}

QString get_existing_directory(QWidget* parent, const QString& caption) {
    QFileDialog dialog(parent, caption, QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dialog);
}

} // namespace kolmo
