#pragma once
#include "dialogs/about/about_colors.h"
#include "dialogs/about/about_links.h"

#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QList>

#include <functional>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace kolmo {

// The picture of the About box: the main window's icon; without one, the first "123.ico" that
// exists as a file in the program's folder, then its parent, loaded even when it holds no readable
// image (the search ends there); otherwise a null icon.
QIcon about_icon(const QIcon& main_window_icon, const QString& program_folder);

// AboutDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct AboutDialogWidgets {
    QFrame* logo_frame = nullptr;
    QLabel* logo = nullptr;   // none when there is no icon
    QLabel* title = nullptr;
    QLabel* version = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* description = nullptr;
    QList<QFrame*> feature_rows;
    QPushButton* home_page_button = nullptr;
    QPushButton* channel_button = nullptr;
    QLabel* support_title = nullptr;
    QLabel* support_description = nullptr;
    QPushButton* donation_button = nullptr;
    QPushButton* close_button = nullptr;
};

// "О программе": the program's icon, name and version, its features, links and support card, in
// the colours of the theme in force when the box is built. A link button opens its build-time
// address with the desktop and warns when that fails; the box stays open. It changes nothing.
class AboutDialog : public QDialog, private AboutDialogWidgets {
    Q_OBJECT

public:
    AboutDialog(QWidget* main_window, const AboutLinks& links,
                const QString& program_folder = QCoreApplication::applicationDirPath());

    const AboutDialogWidgets& widgets() const { return *this; }

    // Hands an address to the desktop; QDesktopServices::openUrl unless a test answers instead.
    std::function<bool(const QUrl&)> open_url;

    const AboutColors& colors() const { return colors_; }

private:
    static QLabel* set_muted(QLabel* label);
    QLabel* icon_label(const QString& kind) const;
    static std::pair<QFrame*, QVBoxLayout*> card();
    void card_title(QVBoxLayout* target_layout, const QString& icon_kind, const QString& text) const;
    void open_link(const QString& url, const QString& name);
    QPushButton* accent_button(const QString& text, const QString& icon_kind, const QString& url);

    void build_header(QVBoxLayout* layout, const QIcon& app_icon);
    void build_features(QVBoxLayout* layout);
    void build_links(QVBoxLayout* layout, const AboutLinks& links);
    void build_support(QVBoxLayout* layout, const AboutLinks& links);
    void build_close_row(QVBoxLayout* layout);

    AboutColors colors_;
};

} // namespace kolmo
