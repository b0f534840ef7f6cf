/*
 * Builds the About box in its constructor as one column: header, feature card, link card, support
 * card and close row. The colours are worked out first, because the builders draw their icons with
 * them and the style sheet reaches the widgets through the object names the builders set. Widgets
 * are created without a parent and adopted when their layout joins the dialog's; those that other
 * code may want are kept in the inherited widget fields. Link buttons lead to open_link, which
 * calls the replaceable open_url and warns when it returns false.
 */
#include "dialogs/about/about_dialog.h"

#include "dialogs/plain_message_box.h"
#include "shell/app_icon.h"
#include "app/constants.h"
#include "dialogs/about/about_line_icons.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kolmo {
namespace {

// Both members point at string literals, which lets the table be constexpr. The kind must be one
// that line_icon knows, or the row shows a blank picture.
struct Feature {
    const char16_t* icon_kind;
    const char16_t* text;
};

constexpr Feature FEATURES[] = {
    {u"eye", u"Просмотр и редактирование библиотек"},
    {u"grid", u"Массовая работа с параметрами"},
    {u"cube", u"Управление 3D-моделями"},
    {u"arrows", u"Импорт и экспорт данных"},
};

// An empty channel name gives plain "Telegram", without a trailing space.
QString messenger_caption(const QString& channel_name) {
    return channel_name.isEmpty() ? QStringLiteral("Telegram") : QStringLiteral("Telegram ") + channel_name;
}

// A QIcon made from a missing or unreadable file is not null but yields no picture; such an icon
// counts as none, so the box still searches, and sets no window icon and no blank logo.
QIcon with_image_or_none(const QIcon& icon) {
    // The test asks for the same 46 × 46 size that build_header shows, so an icon that passes has
    // a picture for the logo.
    return icon.pixmap(QSize(46, 46)).isNull() ? QIcon() : icon;
}

} // namespace

// A window icon that yields a picture ends the search before the disk is touched. The result is
// either null or an icon with a picture, so callers need only test isNull().
QIcon about_icon(const QIcon& main_window_icon, const QString& program_folder) {
    if (QIcon icon = with_image_or_none(main_window_icon); !icon.isNull())
        return icon;
    const QString path = choose_icon_path(program_folder);
    return QFileInfo(path).isFile() ? with_image_or_none(QIcon(path)) : QIcon();
}

// The link buttons read open_url when clicked, not when built, so a replacement assigned after
// construction still takes effect.
AboutDialog::AboutDialog(QWidget* main_window, const AboutLinks& links, const QString& program_folder)
    : QDialog(main_window), open_url([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    setMinimumSize(500, 520);
    resize(520, 540);
    // This must come before any builder runs: icon_label and accent_button paint with
    // colors_.accent at once, and the finished pixmaps do not follow a later change.
    colors_ = about_colors(palette(), about_is_light(QCoreApplication::instance()));
    // The box's rules are appended, so they win over equally specific ones already in the dialog's
    // own sheet.
    setStyleSheet(styleSheet() + about_style_sheet(colors_));

    // A null main window is allowed and simply counts as having no icon.
    const QIcon app_icon = about_icon(main_window ? main_window->windowIcon() : QIcon(), program_folder);
    if (!app_icon.isNull())
        setWindowIcon(app_icon);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(8);
    build_header(layout, app_icon);
    build_features(layout);
    build_links(layout, links);
    build_support(layout, links);
    build_close_row(layout);
}

QLabel* AboutDialog::set_muted(QLabel* label) {
    label->setObjectName(QStringLiteral("aboutMuted"));
    return label;
}

// The 18-pixel picture sits in a fixed 20-pixel label, so a one-pixel margin remains on each side
// and rows line up whatever the pictogram.
QLabel* AboutDialog::icon_label(const QString& kind) const {
    auto* label = new QLabel;
    label->setFixedSize(20, 20);
    label->setPixmap(line_icon(colors_.accent, kind, 18).pixmap(18, 18));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The frame has no parent yet. The caller must add it to a layout of the dialog, which then owns
// it; the returned inner layout already belongs to the frame.
std::pair<QFrame*, QVBoxLayout*> AboutDialog::card() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("aboutCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(11, 9, 11, 10);
    layout->setSpacing(6);
    return {frame, layout};
}

void AboutDialog::card_title(QVBoxLayout* target_layout, const QString& icon_kind, const QString& text) const {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(icon_label(icon_kind));
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    row->addWidget(label);
    // The stretch takes the spare width and keeps the icon and the title together at the left.
    row->addStretch(1);
    target_layout->addLayout(row);
}

// The name is the button's caption. The warning also prints the address, so the user can still
// read it when nothing on the desktop opens it.
void AboutDialog::open_link(const QString& url, const QString& name) {
    if (open_url(QUrl(url)))
        return;
    plain_box::warning(this, QStringLiteral("Не удалось открыть ссылку"),
                       QStringLiteral("Не удалось открыть «") + name + QStringLiteral("».\n\n") + url);
}

QPushButton* AboutDialog::accent_button(const QString& text, const QString& icon_kind, const QString& url) {
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("aboutAccentButton"));
    button->setIcon(line_icon(colors_.accent, icon_kind, 15));
    button->setIconSize(QSize(15, 15));
    button->setCursor(Qt::PointingHandCursor);
    // A build without this address has nothing to open.
    button->setEnabled(!url.isEmpty());
    // The address and caption are captured by value, because the references passed in do not
    // outlive the constructor. With the dialog as context, the connection ends when the dialog
    // does.
    connect(button, &QPushButton::clicked, this, [this, url, text] { open_link(url, text); });
    return button;
}

void AboutDialog::build_header(QVBoxLayout* layout, const QIcon& app_icon) {
    auto* header_layout = new QHBoxLayout;
    header_layout->setContentsMargins(0, 0, 0, 2);
    header_layout->setSpacing(13);

    // The frame is made even without an icon, so the heading keeps its position; the logo field
    // then stays null.
    logo_frame = new QFrame;
    logo_frame->setObjectName(QStringLiteral("aboutLogoFrame"));
    logo_frame->setFixedSize(58, 58);
    auto* logo_layout = new QVBoxLayout(logo_frame);
    logo_layout->setContentsMargins(5, 5, 5, 5);
    if (!app_icon.isNull()) {
        logo = new QLabel;
        logo->setAlignment(Qt::AlignCenter);
        logo->setPixmap(app_icon.pixmap(QSize(46, 46)));
        logo_layout->addWidget(logo);
    }
    header_layout->addWidget(logo_frame, 0, Qt::AlignTop);

    auto* heading_layout = new QVBoxLayout;
    heading_layout->setContentsMargins(0, 2, 0, 0);
    heading_layout->setSpacing(3);

    auto* title_row = new QHBoxLayout;
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(10);
    title = new QLabel(APP_NAME);
    // The themes' application sheet fixes every widget's font size and a sheet beats setFont, so
    // the title's size and weight go into a sheet of its own, 4 points above the label font in force.
    title->ensurePolished();
    QFont title_font = title->font();
    // A font sized in pixels reports a point size of -1, so its size is converted: 16 pixels at 96
    // dpi are 16 * 72 / 96 = 12 points, and the title gets 16.
    const qreal points = title_font.pointSizeF() > 0 ? title_font.pointSizeF()
                                                     : title_font.pixelSize() * 72.0 / title->logicalDpiY();
    title_font.setPointSizeF(points + 4);
    title_font.setWeight(QFont::DemiBold);
    title->setFont(title_font);
    // The sheet repeats the size and weight just set on the font; 600 is the value of
    // QFont::DemiBold, so the two must be changed together.
    title->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: 600;").arg(points + 4));
    title_row->addWidget(title);
    version = new QLabel(QStringLiteral("v") + APP_VERSION);
    version->setObjectName(QStringLiteral("aboutVersionBadge"));
    // A fixed policy keeps the badge's border tight around its text instead of letting the row
    // stretch it.
    version->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    title_row->addWidget(version);
    title_row->addStretch(1);
    heading_layout->addLayout(title_row);

    subtitle = set_muted(new QLabel(QStringLiteral("Редактор библиотек и параметров KOLMO")));
    heading_layout->addWidget(subtitle);
    description = set_muted(new QLabel(QStringLiteral(
        "Инструмент для просмотра, редактирования и подготовки библиотек, массовой работы с параметрами и "
        "управления 3D-моделями.")));
    description->setWordWrap(true);
    heading_layout->addWidget(description);

    // The stretch factor gives the heading all the width left by the logo, which the wrapped
    // description needs.
    header_layout->addLayout(heading_layout, 1);
    layout->addLayout(header_layout);
}

// One fixed-height row is made for each table entry, and feature_rows keeps them in table order.
void AboutDialog::build_features(QVBoxLayout* layout) {
    auto [features_card, features_layout] = card();
    card_title(features_layout, QStringLiteral("spark"), QStringLiteral("Основные возможности"));
    for (const Feature& feature : FEATURES) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("aboutFeatureRow"));
        row->setFixedHeight(30);
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(8, 3, 8, 3);
        row_layout->setSpacing(8);
        row_layout->addWidget(icon_label(QString::fromUtf16(feature.icon_kind)));
        row_layout->addWidget(new QLabel(QString::fromUtf16(feature.text)), 1);
        features_layout->addWidget(row);
        feature_rows << row;
    }
    layout->addWidget(features_card);
}

// Both buttons are always created; one without an address stays visible but disabled, so the row
// looks the same in each build.
void AboutDialog::build_links(QVBoxLayout* layout, const AboutLinks& links) {
    auto [links_card, links_card_layout] = card();
    card_title(links_card_layout, QStringLiteral("link"), QStringLiteral("Ссылки"));
    auto* links_layout = new QHBoxLayout;
    links_layout->setContentsMargins(0, 0, 0, 0);
    links_layout->setSpacing(6);
    home_page_button = accent_button(QStringLiteral("Сайт проекта"), QStringLiteral("external"), links.home_page);
    links_layout->addWidget(home_page_button);
    channel_button = accent_button(messenger_caption(links.channel_name), QStringLiteral("telegram"), links.channel);
    links_layout->addWidget(channel_button);
    links_layout->addStretch(1);
    links_card_layout->addLayout(links_layout);
    layout->addWidget(links_card);
}

// This card has no title row. The heart, the two lines of text and the button share one row, and
// the text takes the spare width.
void AboutDialog::build_support(QVBoxLayout* layout, const AboutLinks& links) {
    auto [support_card, support_card_layout] = card();
    auto* support_row = new QHBoxLayout;
    support_row->setContentsMargins(0, 0, 0, 0);
    support_row->setSpacing(8);
    support_row->addWidget(icon_label(QStringLiteral("heart")));

    auto* support_text_layout = new QVBoxLayout;
    support_text_layout->setContentsMargins(0, 0, 0, 0);
    support_text_layout->setSpacing(1);
    support_title = new QLabel(QStringLiteral("Поддержка проекта"));
    QFont font = support_title->font();
    font.setWeight(QFont::DemiBold);
    support_title->setFont(font);
    support_text_layout->addWidget(support_title);
    support_description = set_muted(new QLabel(QStringLiteral("Поддержать дальнейшую разработку программы")));
    support_description->setWordWrap(true);
    support_text_layout->addWidget(support_description);
    support_row->addLayout(support_text_layout, 1);

    donation_button = accent_button(QStringLiteral("Поддержать проект"), QStringLiteral("heart"), links.donation);
    support_row->addWidget(donation_button, 0, Qt::AlignVCenter);
    support_card_layout->addLayout(support_row);
    layout->addWidget(support_card);
}

void AboutDialog::build_close_row(QVBoxLayout* layout) {
    auto* close_layout = new QHBoxLayout;
    close_layout->setContentsMargins(0, 4, 0, 0);
    close_layout->addStretch(1);
    close_button = new QPushButton(QStringLiteral("Закрыть"));
    close_button->setMinimumWidth(96);
    // Enter closes the box unless another button has the focus, since push buttons in a QDialog
    // become the default while focused.
    close_button->setDefault(true);
    // Accepting hides the dialog and ends its modal loop; it does not delete it here.
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    close_layout->addWidget(close_button);
    layout->addLayout(close_layout);
}

} // namespace kolmo
