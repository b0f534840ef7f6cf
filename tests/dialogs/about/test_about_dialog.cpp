// "О программе": the box's frame, texts and fixed sizes, the colours of the theme in force, the
// icon it finds, its link buttons with the desktop's answer, closing, and the Help menu entry.
#include "app/appearance_settings.h"
#include "app/constants.h"
#include "shell/appearance.h"
#include "dialogs/about/about_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/isolated_user_dirs.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Three colours far apart, one for each place icon_search can take a picture from, so the centre
// pixel of the shown logo alone tells which source won.
const QColor MAIN_BLUE(20, 40, 220);
const QColor BASE_RED(220, 30, 30);
const QColor PARENT_GREEN(30, 200, 60);

// The icon holds one solid picture of exactly the given size. Scaling therefore leaves the centre
// colour alone, and logo_keeps_its_shape can hand in odd sizes such as 92 × 46.
QIcon solid_icon(const QColor& colour, QSize size = QSize(64, 64)) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// False when the ICO image cannot be written, for instance when Qt has no ICO writer. Callers wrap
// it in QVERIFY, so such a setup stops there and is not mistaken for a failed icon search.
bool write_ico(const QString& path, const QColor& colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "ICO");
}

// The middle is read because smooth scaling can blend the outermost pixels with transparency,
// while the comparisons with the constants above are exact.
QColor centre_colour(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Where a widget sits in the box's own coordinates.
QRect in_dialog(const QWidget* widget, const QWidget& dialog) {
    return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
}

// Searches all levels below the parent and wants the whole text to match. The first match wins;
// nullptr means none, so callers verify the result before using it.
QLabel* label_with_text(const QWidget& parent, const QString& text) {
    for (QLabel* label : parent.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// A font's size in points, also when a style sheet gave it in pixels.
qreal points_of(const QWidget* widget) {
    const QFont font = widget->font();
    // A font given in pixels reports a point size of -1, so the size is worked out from the
    // pixels: 16 pixels at 96 dots per inch are 16 × 72 / 96 = 12 points.
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / widget->logicalDpiY();
}

// The values are awkward on purpose of the checks: the channel name carries markup, and the
// donation address has Cyrillic letters, a query and a space. link_buttons expects both to appear
// letter for letter in the caption and in the warning.
const AboutLinks LINKS{QStringLiteral("https://example.org/kolmo"), QStringLiteral("tg://resolve?domain=kolmo_lib"),
                       QStringLiteral("<b>Канал</b>"), QStringLiteral("https://example.org/донат?сумма=1 2")};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for its namesake. Each test builds its own box, so what carries over
// between tests is the two directories below and whatever was set on the application, such as the
// theme.
class AboutDialogTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir no_icon_folder;   // a program folder without "123.ico" anywhere near

    // Two levels deep, so that the parent folder, which the icon search also visits, still lies
    // inside the temporary directory.
    QString program_folder() const { return no_icon_folder.filePath(QStringLiteral("app/bin")); }

private slots:
    void initTestCase() {
        dirs.apply_to_current_process();
        // Made once for the whole run. Tests that need an icon file write it to a temporary
        // directory of their own, so this folder must stay without one.
        QVERIFY(QDir().mkpath(program_folder()));
    }
    // Runs before every test and every data row. An invalid QVariant removes the dynamic property,
    // so a theme word left by an earlier row is not seen by the next box. Only the property is
    // reset here, not the palette or the style sheet.
    void init() { qApp->setProperty(UI_THEME_PROPERTY, QVariant()); }

    void window_frame() {
        AboutDialog box(nullptr, LINKS, program_folder());
        QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
        QVERIFY(box.isModal());
        QCOMPARE(box.minimumSize(), QSize(500, 520));
        QCOMPARE(box.size(), QSize(520, 540));

        // Header, the three cards, the close row, and nothing else.
        QLayout* layout = box.layout();
        QCOMPARE(layout->count(), 5);
        // Items 0 and 4 are nested layouts, for which layout() is not null; items 1 to 3 hold the
        // card widgets directly. Adding or moving a section shifts these indexes.
        QVERIFY(layout->itemAt(0)->layout());
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(layout->itemAt(i)->widget()->objectName(), QStringLiteral("aboutCard"));
        QVERIFY(layout->itemAt(4)->layout());

        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Asks for less than the minimum in both directions; the size must stop at 500 × 520.
        box.resize(300, 300);
        QCOMPARE(box.size(), QSize(500, 520));
    }

    void texts_and_treatments() {
        AboutDialog box(nullptr, LINKS, program_folder());
        QCOMPARE(box.widgets().title->text(), APP_NAME);
        // The version is written out here, while the name above comes from a constant, so a change
        // of the displayed version needs this line changed as well.
        QCOMPARE(box.widgets().version->text(), QStringLiteral("v1.4.8"));
        QCOMPARE(box.widgets().version->objectName(), QStringLiteral("aboutVersionBadge"));
        // Fixed both ways keeps the badge at the size of its text when the box grows;
        // layout_when_widened checks the result.
        QCOMPARE(box.widgets().version->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(box.widgets().version->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

        // The three muted labels share one object name and differ in text and wrapping: the
        // subtitle stays on one line, the two descriptions may break.
        const struct {
            QLabel* label;
            QString text;
            bool wraps;
        } muted[] = {
            {box.widgets().subtitle, QStringLiteral("Редактор библиотек и параметров KOLMO"), false},
            {box.widgets().description,
             QStringLiteral("Инструмент для просмотра, редактирования и подготовки библиотек, массовой работы с "
                            "параметрами и управления 3D-моделями."),
             true},
            {box.widgets().support_description, QStringLiteral("Поддержать дальнейшую разработку программы"), true},
        };
        for (const auto& m : muted) {
            QCOMPARE(m.label->text(), m.text);
            QCOMPARE(m.label->objectName(), QStringLiteral("aboutMuted"));
            QCOMPARE(m.label->wordWrap(), m.wraps);
        }
        QCOMPARE(box.widgets().support_title->text(), QStringLiteral("Поддержка проекта"));
        QCOMPARE(box.widgets().support_title->font().weight(), QFont::DemiBold);

        // Card titles: bold text behind a 20 × 20 icon, 7 pixels apart.
        box.show();
        // Positions and sizes are compared below, and the layouts have set them for certain only
        // once the box is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (const QString& caption : {QStringLiteral("Основные возможности"), QStringLiteral("Ссылки")}) {
            QLabel* heading = label_with_text(box, caption);
            QVERIFY2(heading, qPrintable(caption));
            QCOMPARE(heading->font().weight(), QFont::DemiBold);
            QLabel* icon = nullptr;
            // The title's icon has no name to look up, so it is found by place: a label beside the
            // heading under the same parent, with a picture, further left, and starting no lower
            // than the heading's bottom edge. Looking at direct children alone keeps out the
            // pictures nested in the feature rows.
            for (QLabel* l : heading->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (!l->pixmap().isNull() && l->y() <= heading->y() + heading->height() && l->x() < heading->x())
                    icon = l;
            QVERIFY(icon);
            QCOMPARE(icon->size(), QSize(20, 20));
            // From the icon's right edge to the heading's left one: an icon at x = 15 and 20 wide
            // ends at 35, so the heading must start at 42.
            QCOMPARE(heading->x() - (icon->x() + icon->width()), 7);
        }

        QCOMPARE(box.widgets().close_button->text(), QStringLiteral("Закрыть"));
        // Being the default is what lets Enter close the box, as the "enter" row of closing()
        // expects.
        QVERIFY(box.widgets().close_button->isDefault());
        QCOMPARE(box.widgets().close_button->minimumWidth(), 96);
    }

    // Four rows in order, each 30 high with its 20 × 20 icon label holding an 18-pixel picture.
    void feature_rows() {
        AboutDialog box(nullptr, LINKS, program_folder());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QStringList expected = {QStringLiteral("Просмотр и редактирование библиотек"),
                                      QStringLiteral("Массовая работа с параметрами"),
                                      QStringLiteral("Управление 3D-моделями"), QStringLiteral("Импорт и экспорт данных")};
        QCOMPARE(box.widgets().feature_rows.size(), 4);
        // Starts below zero so that a first row at y = 0 passes; after that each row must lie
        // strictly lower than the one before it.
        int last_y = -1;
        for (int i = 0; i < 4; ++i) {
            QFrame* row = box.widgets().feature_rows[i];
            QCOMPARE(row->objectName(), QStringLiteral("aboutFeatureRow"));
            QCOMPARE(row->height(), 30);
            QVERIFY(row->y() > last_y);
            last_y = row->y();
            // findChildren keeps the order in which children were added, so the icon label comes
            // first and the text second. The checks by index below depend on that order.
            const QList<QLabel*> labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            QCOMPARE(labels.size(), 2);
            QCOMPARE(labels[0]->size(), QSize(20, 20));
            // The picture is 2 pixels smaller than its label each way, so centring leaves a margin
            // of 1 pixel on every side.
            QCOMPARE(labels[0]->pixmap().size(), QSize(18, 18));
            QCOMPARE(labels[0]->alignment(), Qt::AlignCenter);
            QCOMPARE(labels[1]->text(), expected[i]);
            QVERIFY(!labels[1]->wordWrap());
            QVERIFY(labels[1]->objectName().isEmpty());
        }
    }

    // The themes' application sheet sets one pixel size for every widget; the title still stands
    // 4 points above the labels around it.
    void title_is_four_points_larger_data() {
        QTest::addColumn<QString>("theme");   // empty: no theme applied yet
        // Has to come before the themed rows, and this test before the others that apply a theme:
        // init() clears the property alone, so anything else _apply_ui_theme sets on the
        // application stays for later tests.
        QTest::newRow("no theme") << QString();
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void title_is_four_points_larger() {
        QFETCH(QString, theme);
        if (!theme.isEmpty())
            _apply_ui_theme(*qApp, theme);
        AboutDialog box(nullptr, LINKS, program_folder());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel* plain = label_with_text(box, QStringLiteral("Управление 3D-моделями"));
        QVERIFY(plain);
        // Compared in points with a small tolerance, because converted pixel sizes are fractions:
        // 13 pixels at 96 dots per inch are 9.75 points, so the title must be 13.75.
        QVERIFY2(qAbs(points_of(box.widgets().title) - (points_of(plain) + 4)) < 0.01,
                 qPrintable(QStringLiteral("%1 / %2").arg(points_of(box.widgets().title)).arg(points_of(plain))));
        QCOMPARE(box.widgets().title->font().weight(), QFont::DemiBold);
        // QFontInfo reports the font really used for drawing, so this shows that the larger size
        // reaches the screen and is not merely requested.
        QVERIFY(QFontInfo(box.widgets().title->font()).pixelSize() > QFontInfo(plain->font()).pixelSize());
    }

    // Accent, card and row colours from the palette, border and muted from the theme word; the
    // line icons are drawn in the same accent.
    void colours_follow_the_theme_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void colours_follow_the_theme() {
        QFETCH(QString, theme);
        // The theme goes on before the box is built, and the expected colours are then computed
        // from the palette it leaves behind.
        _apply_ui_theme(*qApp, theme);
        AboutDialog box(nullptr, LINKS, program_folder());
        // The expectation comes from the program's own about_colors, so this test pins which
        // palette and theme word the box uses, not the colour values themselves.
        const AboutColors expected = about_colors(QApplication::palette(), theme == u"light");
        QCOMPARE(box.colors(), expected);
        QCOMPARE(box.styleSheet(), about_style_sheet(expected));

        const QImage icon = box.widgets().feature_rows[0]->findChild<QLabel*>()->pixmap().toImage().convertToFormat(
            QImage::Format_ARGB32);
        // Smoothed lines have many half-transparent pixels whose colour is imprecise, so the most
        // opaque pixel is taken as the sample.
        QRgb strongest = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) > qAlpha(strongest))
                    strongest = icon.pixel(x, y);
        // Fails for an empty picture, where strongest stays 0. Above this opacity, storing a
        // channel multiplied by alpha and dividing it back moves it by about 1 at most, which the
        // tolerance of 2 below covers.
        QVERIFY(qAlpha(strongest) > 128);
        QVERIFY(qAbs(qRed(strongest) - expected.accent.red()) <= 2);
        QVERIFY(qAbs(qGreen(strongest) - expected.accent.green()) <= 2);
        QVERIFY(qAbs(qBlue(strongest) - expected.accent.blue()) <= 2);
    }

    // Real "123.ico" files in a temporary program folder and its parent.
    void icon_search_data() {
        QTest::addColumn<QString>("main_window_icon");    // "", "image", or "imageless" (a missing file)
        QTest::addColumn<QString>("in_program_folder");   // "", "file", "folder" or "unreadable"
        QTest::addColumn<bool>("in_parent");
        QTest::addColumn<QString>("expected");            // "main", "program", "parent" or "none"
        const QString none;
        const QString image = QStringLiteral("image");
        // This row puts a picture in all three places, so "main" can only come from the order of
        // preference.
        QTest::newRow("main window's icon, no search") << image << QStringLiteral("file") << true << QStringLiteral("main");
        QTest::newRow("program folder first") << none << QStringLiteral("file") << true << QStringLiteral("program");
        QTest::newRow("only the parent") << none << QString() << true << QStringLiteral("parent");
        // An entry named "123.ico" that is a directory does not count as found, and the search
        // goes on to the parent.
        QTest::newRow("a folder is passed over") << none << QStringLiteral("folder") << true << QStringLiteral("parent");
        // Here a file of that name does exist. It stops the search although it gives no picture,
        // so the good icon in the parent must not be used.
        QTest::newRow("unreadable first file ends the search")
            << none << QStringLiteral("unreadable") << true << QStringLiteral("none");
        QTest::newRow("nowhere") << none << QString() << false << QStringLiteral("none");
        // What start-up makes when no icon file existed: not null, but without a picture.
        QTest::newRow("main window's icon has no picture")
            << QStringLiteral("imageless") << QStringLiteral("file") << true << QStringLiteral("program");
        QTest::newRow("main window's icon has no picture, nothing found")
            << QStringLiteral("imageless") << QString() << false << QStringLiteral("none");
    }
    void icon_search() {
        QFETCH(QString, main_window_icon);
        QFETCH(QString, in_program_folder);
        QFETCH(bool, in_parent);
        QFETCH(QString, expected);
        // A new directory for each row, so that a file written for one case cannot be found in the
        // next.
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("app"));
        const QString program = parent + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(program));
        const QString program_icon = program + QStringLiteral("/123.ico");
        if (in_program_folder == u"file")
            QVERIFY(write_ico(program_icon, BASE_RED));
        if (in_program_folder == u"folder")
            QVERIFY(QDir().mkpath(program_icon));
        if (in_program_folder == u"unreadable") {
            QFile file(program_icon);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not an icon at all");
        }
        if (in_parent)
            QVERIFY(write_ico(parent + QStringLiteral("/123.ico"), PARENT_GREEN));

        // Declared before the box because it is the box's parent: the box is destroyed first and
        // detaches itself. In the other order the parent would try to delete an object that lives
        // on the stack.
        QWidget main_window;
        if (main_window_icon == u"image")
            main_window.setWindowIcon(solid_icon(MAIN_BLUE));
        if (main_window_icon == u"imageless")
            main_window.setWindowIcon(QIcon(root.filePath(QStringLiteral("missing/123.ico"))));
        AboutDialog box(&main_window, LINKS, program);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // Checked for every row, "none" included: the empty frame keeps its place, so the title
        // starts at 18 + 58 + 13 = 89 either way.
        QCOMPARE(box.widgets().logo_frame->size(), QSize(58, 58));
        // The heading column starts in the same place with a logo or without.
        QCOMPARE(in_dialog(box.widgets().title, box).x(), 18 + 58 + 13);
        if (expected == u"none") {
            QVERIFY(!box.widgets().logo);
            QVERIFY(box.widgets().logo_frame->findChildren<QLabel*>().isEmpty());
            // Qt sets this attribute when a widget is given its own window icon, so here it shows
            // that the box was left without one.
            QVERIFY(!box.testAttribute(Qt::WA_SetWindowIcon));
            return;
        }
        const QColor colour = expected == u"main" ? MAIN_BLUE : expected == u"program" ? BASE_RED : PARENT_GREEN;
        QVERIFY(box.widgets().logo);
        // The source pictures are 64 × 64, so they are scaled down to the limit of 46.
        QCOMPARE(box.widgets().logo->pixmap().size(), QSize(46, 46));
        QCOMPARE(centre_colour(box.widgets().logo->pixmap()), colour);
        QVERIFY(box.testAttribute(Qt::WA_SetWindowIcon));
        // The same picture must serve as the box's window icon, not only as its logo.
        QCOMPARE(centre_colour(box.windowIcon().pixmap(32, 32)), colour);
    }

    // Each opening searches anew.
    void icon_put_in_place_later_is_found() {
        QTemporaryDir root;
        QWidget main_window;
        {
            // The first box is gone at the end of this block, before the file is written, so the
            // second has to do its own search.
            AboutDialog box(&main_window, LINKS, root.path());
            QVERIFY(!box.widgets().logo);
        }
        QVERIFY(write_ico(root.filePath(QStringLiteral("123.ico")), BASE_RED));
        AboutDialog box(&main_window, LINKS, root.path());
        QVERIFY(box.widgets().logo);
        QCOMPARE(centre_colour(box.widgets().logo->pixmap()), BASE_RED);
    }

    // Never larger than 46 × 46, never stretched, centred in the frame.
    void logo_keeps_its_shape_data() {
        QTest::addColumn<QSize>("icon_size");
        QTest::addColumn<QSize>("shown");
        // Halving 92 × 46 brings the width down to 46 and the height to 23. The 16 × 16 row checks
        // the other side: a small icon is not enlarged.
        QTest::newRow("wide") << QSize(92, 46) << QSize(46, 23);
        QTest::newRow("large square") << QSize(256, 256) << QSize(46, 46);
        QTest::newRow("small") << QSize(16, 16) << QSize(16, 16);
    }
    void logo_keeps_its_shape() {
        QFETCH(QSize, icon_size);
        QFETCH(QSize, shown);
        QWidget main_window;
        main_window.setWindowIcon(solid_icon(MAIN_BLUE, icon_size));
        AboutDialog box(&main_window, LINKS, program_folder());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.widgets().logo->pixmap().size(), shown);
        QCOMPARE(box.widgets().logo->alignment(), Qt::AlignCenter);
        const QRect frame = in_dialog(box.widgets().logo_frame, box);
        const QRect logo = in_dialog(box.widgets().logo, box);
        // These are the rectangles of the label and the frame. The picture is centred only if the
        // label is centred in the frame and, as checked above, the picture is centred in the
        // label.
        QCOMPARE(logo.center(), frame.center());
    }

    // Each button opens its own address once per click; when the desktop refuses, the warning
    // names the whole caption and the address exactly as given, and the box stays open.
    void link_buttons_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("desktop_opens");
        const struct {
            const char* which;
            QString caption;
            QString url;
        } buttons[] = {
            {"home page", QStringLiteral("Сайт проекта"), LINKS.home_page},
            {"channel", QStringLiteral("Telegram <b>Канал</b>"), LINKS.channel},
            {"donation", QStringLiteral("Поддержать проект"), LINKS.donation},
        };
        // Two rows per button, one for each answer of the desktop, which makes six in all.
        for (const auto& b : buttons) {
            QTest::addRow("%s opens", b.which) << QString::fromLatin1(b.which) << b.caption << b.url << true;
            QTest::addRow("%s refused", b.which) << QString::fromLatin1(b.which) << b.caption << b.url << false;
        }
    }
    void link_buttons() {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        QFETCH(QString, url);
        QFETCH(bool, desktop_opens);
        AboutDialog box(nullptr, LINKS, program_folder());
        QList<QUrl> opened;
        // Stands in for the desktop: it notes the address and gives the row's answer, so no
        // browser is started. It must be set before the click.
        box.open_url = [&](const QUrl& u) {
            opened << u;
            return desktop_opens;
        };
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QPushButton* button = which == u"home page" ? box.widgets().home_page_button
                              : which == u"channel" ? box.widgets().channel_button
                                                    : box.widgets().donation_button;
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->objectName(), QStringLiteral("aboutAccentButton"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->iconSize(), QSize(15, 15));
        // One picture of exactly the icon size, so it is drawn without scaling.
        QCOMPARE(button->icon().availableSizes(), QList<QSize>{QSize(15, 15)});
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);

        // The click runs inside answer_boxes because a refusal brings up a warning that has to be
        // answered before the test can go on. The list holds the boxes seen.
        const QList<SeenBox> warnings = answer_boxes([&] { QTest::mouseClick(button, Qt::LeftButton); });
        // The address is compared as a QUrl here, while the warning below is compared with the raw
        // string; the donation address, with its space and Cyrillic letters, is where the two can
        // differ.
        QCOMPARE(opened, QList<QUrl>{QUrl(url)});
        QVERIFY(box.isVisible());
        if (desktop_opens) {
            QVERIFY(warnings.isEmpty());
            return;
        }
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].title, QStringLiteral("Не удалось открыть ссылку"));
        QCOMPARE(warnings[0].text, QStringLiteral("Не удалось открыть «") + caption + QStringLiteral("».\n\n") + url);
        QCOMPARE(warnings[0].icon, QMessageBox::Warning);
        QCOMPARE(warnings[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // With automatic format detection the <b> in the channel's caption could be read as markup
        // and vanish from the message.
        QCOMPARE(warnings[0].text_format, Qt::PlainText);
        // The box goes on working: a second click asks the desktop again.
        answer_boxes([&] { QTest::mouseClick(button, Qt::LeftButton); });
        QCOMPARE(opened.size(), 2);
    }

    // A link without an address is drawn apart from one that opens: no accent left on it, in
    // either theme.
    void unavailable_links_look_unavailable_data() { colours_follow_the_theme_data(); }
    void unavailable_links_look_unavailable() {
        QFETCH(QString, theme);
        _apply_ui_theme(*qApp, theme);
        // Draws the button off screen and counts pixels exactly equal to the accent. Smoothed
        // edges, whose colour is mixed, are not counted.
        auto accent_pixels = [](QPushButton* button, const QColor& accent) {
            const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += QColor(image.pixel(x, y)) == accent;
            return count;
        };
        AboutDialog with(nullptr, LINKS, program_folder());
        AboutDialog without(nullptr, AboutLinks{}, program_folder());
        for (AboutDialog* box : {&with, &without}) {
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
        }
        const QColor accent = with.colors().accent;
        // Shows that the counting works at all: without this check the zeros below would also pass
        // if the accent were never matched.
        QVERIFY(accent_pixels(with.widgets().home_page_button, accent) > 20);
        QCOMPARE(accent_pixels(without.widgets().home_page_button, accent), 0);
        QCOMPARE(accent_pixels(without.widgets().donation_button, accent), 0);
    }

    // A build without addresses: nothing to open, and the messenger button is plain "Telegram".
    void build_without_addresses() {
        AboutDialog box(nullptr, AboutLinks{}, program_folder());
        int asked = 0;
        // The comma first counts the request and then returns true, so no warning can appear even
        // if a request comes through.
        box.open_url = [&](const QUrl&) { return ++asked, true; };
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.widgets().channel_button->text(), QStringLiteral("Telegram"));
        for (QPushButton* button : {box.widgets().home_page_button, box.widgets().channel_button, box.widgets().donation_button}) {
            QVERIFY(!button->isEnabled());
            // The click is sent to the disabled button on purpose: it must not reach open_url.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(asked, 0);
    }

    // The buttons keep their width at the left of the links card, 6 apart; the badge stays 10
    // to the right of the title; "Закрыть" sits at the right edge; widening adds only empty space.
    void layout_when_widened() {
        AboutDialog box(nullptr, LINKS, program_folder());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto positions = [&] {
            return QList<QRect>{in_dialog(box.widgets().title, box), in_dialog(box.widgets().version, box),
                                in_dialog(box.widgets().home_page_button, box), in_dialog(box.widgets().channel_button, box)};
        };
        const QList<QRect> narrow = positions();
        // QRect::right() is left + width - 1, hence the extra 1. A title at 89 and 100 wide has
        // right() = 188, so the badge must start at 199.
        QCOMPARE(narrow[1].left() - narrow[0].right() - 1, 10);
        QCOMPARE(narrow[3].left() - narrow[2].right() - 1, 6);
        QRect close = in_dialog(box.widgets().close_button, box);
        // The margin is 18: in a box 520 wide the button's last pixel is at 501, and after
        // widening to 800 it is at 781.
        QCOMPARE(close.right(), box.width() - 18 - 1);
        QVERIFY(close.width() >= 96);

        box.resize(800, box.height());
        // Lets the pending resize and layout events run, so that the new positions are the ones
        // measured.
        QCoreApplication::processEvents();
        QCOMPARE(positions(), narrow);
        close = in_dialog(box.widgets().close_button, box);
        QCOMPARE(close.right(), box.width() - 18 - 1);
        QCOMPARE(box.widgets().feature_rows[0]->height(), 30);
        // The support button stays centred on its text block.
        const QRect support_text = in_dialog(box.widgets().support_title, box).united(in_dialog(box.widgets().support_description, box));
        // Centres are whole pixels, so blocks of odd and even height may differ by 1.
        QVERIFY(qAbs(in_dialog(box.widgets().donation_button, box).center().y() - support_text.center().y()) <= 1);
    }

    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Закрыть") << QStringLiteral("button") << int(QDialog::Accepted);
        QTest::newRow("Enter, the default button") << QStringLiteral("enter") << int(QDialog::Accepted);
        QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
        QTest::newRow("close box") << QStringLiteral("close") << int(QDialog::Rejected);
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(int, result);
        AboutDialog box(nullptr, LINKS, program_folder());
        // Neither Accepted (1) nor Rejected (0), so a result that exec() never delivered cannot
        // pass as one of them.
        int code = -1;
        // exec() does not return until the box closes, so the closing action is passed along and
        // carried out while the box is open.
        drive_modals([&] { code = box.exec(); },
                     [&](QWidget* modal) {
                         QCOMPARE(modal, &box);
                         if (how == u"button")
                             box.widgets().close_button->click();
                         else if (how == u"enter")
                             QTest::keyClick(&box, Qt::Key_Return);
                         else if (how == u"escape")
                             QTest::keyClick(&box, Qt::Key_Escape);
                         else
                             box.close();
                     });
        QCOMPARE(code, result);
        QVERIFY(!box.isVisible());
    }

    // "Справка" → "О программе…" opens a new modal box over the window each time, with its icon.
    void help_menu_opens_the_box() {
        XMLParamEditor win;
        win.setWindowIcon(solid_icon(MAIN_BLUE));
        QAction* entry = nullptr;
        // Texts are compared whole. A mnemonic "&" in either caption, or three dots in place of
        // the single "…" character, would leave entry null and fail the check below.
        for (QAction* menu : win.menuBar()->actions())
            if (menu->text() == u"Справка")
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == u"О программе…")
                        entry = a;
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        // Twice, to show that closing the first box leaves the menu entry usable and nothing
        // behind.
        for (int opening = 0; opening < 2; ++opening) {
            QString title;
            QWidget* parent = nullptr;
            QColor logo;
            QStringList link_state;
            drive_modals([&] { entry->trigger(); },
                         [&](QWidget* modal) {
                             auto* box = qobject_cast<AboutDialog*>(modal);
                             // Any other modal window is closed so that trigger() can return. The
                             // variables then keep their empty values and the comparisons below
                             // fail, where otherwise the test would hang.
                             if (!box) {
                                 modal->close();
                                 return;
                             }
                             // Copied into local variables, since the box is not expected to exist
                             // any more once trigger() has returned.
                             title = box->windowTitle();
                             parent = box->parentWidget();
                             logo = box->widgets().logo ? centre_colour(box->widgets().logo->pixmap()) : QColor();
                             for (QPushButton* b : {box->widgets().home_page_button, box->widgets().channel_button, box->widgets().donation_button})
                                 link_state << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (off)"));
                             box->widgets().close_button->click();
                         });
            QCOMPARE(title, QStringLiteral("О программе"));
            QCOMPARE(parent, &win);
            QCOMPARE(logo, MAIN_BLUE);
            // The addresses this build was configured with.
            const AboutLinks built = about_links();
            const auto state = [](const QString& caption, const QString& url) {
                return caption + (url.isEmpty() ? QStringLiteral(" (off)") : QString());
            };
            // Holds for a configured build and for one without addresses. With all fields empty
            // the list is "Сайт проекта (off)", "Telegram (off)", "Поддержать проект (off)".
            QCOMPARE(link_state,
                     QStringList({state(QStringLiteral("Сайт проекта"), built.home_page),
                                  state(built.channel_name.isEmpty() ? QStringLiteral("Telegram")
                                                                     : QStringLiteral("Telegram ") + built.channel_name,
                                        built.channel),
                                  state(QStringLiteral("Поддержать проект"), built.donation)}));
            QVERIFY(!QApplication::activeModalWidget());
            // The box is a child of the window, so one that was merely hidden would still be
            // listed here and would pile up with every opening.
            QVERIFY(win.findChildren<AboutDialog*>().isEmpty());
        }
    }
};

// Creates the QApplication that widgets need and runs the slots. The .moc include must follow the
// class, because Q_OBJECT is used in a source file here.
QTEST_MAIN(AboutDialogTest)
#include "test_about_dialog.moc"
