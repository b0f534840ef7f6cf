#pragma once
#include <QIdentityProxyModel>
#include <QString>

class QFileDialog;
class QWidget;

namespace kolmo {

// Qt's own file dialog reads its folder type and dates from the system locale, whatever language
// the rest of the program speaks. These dialogs show them in Russian; no other locale changes, so
// numbers are read and written as before.
QString get_open_file_name(QWidget* parent, const QString& caption, const QString& filter);
QString get_save_file_name(QWidget* parent, const QString& caption, const QString& filter);
QString get_existing_directory(QWidget* parent, const QString& caption);

// Gives a dialog the Russian locale and the texts below; the native dialog of a platform keeps its own.
void russify_file_dialog(QFileDialog& dialog);

// The file list's type and date columns of Qt's dialog, in Russian.
class RussianFileListModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace kolmo
