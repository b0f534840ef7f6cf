// The saved appearance, its normalisation, the two themes and the notification of 3D previews.
#include "app/appearance_settings.h"
#include "shell/appearance.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/isolated_user_dirs.h"
#include "support/file_bytes.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

void write_settings(const QString& path, const QByteArray& ini) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini);
    // The bytes must reach the file before its time is set; a write still buffered would go out on
    // close and change the time again.
    f.flush();
    // A distinct time stamp for every write, so the settings cache never takes it for the last one.
    static int writes = 0;
    // The first write is stamped 999 seconds before now and the second 998, so two writes within
    // one clock tick still differ.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + ++writes), QFileDevice::FileModificationTime));
}

} // namespace

// Runs the appearance functions against the one QApplication of the process. Its palette, style
// and sheet outlive each test, and init() clears just the settings file and the two properties, so
// a test that looks at colours applies its own theme first.
class AppearanceTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

private slots:
    void initTestCase() {
        QVERIFY(dirs.isValid());
        dirs.apply_to_current_process();
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init() {
        QFile::remove(dirs.settings_file());
        // Setting an invalid QVariant removes a dynamic property, so it reads as never set.
        qApp->setProperty(UI_THEME_PROPERTY, QVariant());
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QVariant());
    }

    // Letter case is ignored but space is not trimmed: "LIGHT" gives light, " light" gives dark.
    // Whatever is not the word light ends as dark, the empty string included.
    void normalisation_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("light") << QStringLiteral("light") << QStringLiteral("light");
        QTest::newRow("capitals") << QStringLiteral("LIGHT") << QStringLiteral("light");
        QTest::newRow("mixed case") << QStringLiteral("lIgHt") << QStringLiteral("light");
        QTest::newRow("surrounding space") << QStringLiteral(" light") << QStringLiteral("dark");
        QTest::newRow("empty") << QString() << QStringLiteral("dark");
        QTest::newRow("dark") << QStringLiteral("DARK") << QStringLiteral("dark");
        QTest::newRow("Russian") << QStringLiteral("Светлая") << QStringLiteral("dark");
        QTest::newRow("number") << QStringLiteral("1") << QStringLiteral("dark");
    }
    void normalisation() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(normalize_appearance(value), expected);
    }

    void saved_values_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("background");
        // The null array stands for no settings file at all, unlike a file with an empty value.
        QTest::newRow("nothing stored") << QByteArray() << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("light in capitals, no background")
            << QByteArray("theme=LIGHT\n") << QStringLiteral("light") << QStringLiteral("light");
        QTest::newRow("light with a trailing space")
            << QByteArray("theme=\"light \"\n") << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("Russian theme name") << QByteArray("theme=светлая\n") << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("empty theme") << QByteArray("theme=\n") << QStringLiteral("dark") << QStringLiteral("dark");
        // QSettings splits an unquoted comma in an INI value into a string list, so the value is
        // no longer a text and dark is used, though both parts say light.
        QTest::newRow("a list") << QByteArray("theme=light, light\n") << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("foreign variant") << QByteArray("theme=@Rect(0 0 1 1)\n") << QStringLiteral("dark") << QStringLiteral("dark");
        // An empty background counts as not stored and takes the theme's value: theme light gives
        // background light. A stored word is used in its own right, as in the next rows.
        QTest::newRow("empty background follows the theme")
            << QByteArray("theme=light\n3d_background=\n") << QStringLiteral("light") << QStringLiteral("light");
        QTest::newRow("own background")
            << QByteArray("theme=light\n3d_background=DARK\n") << QStringLiteral("light") << QStringLiteral("dark");
        QTest::newRow("light background on dark")
            << QByteArray("theme=dark\n3d_background=LiGhT\n") << QStringLiteral("dark") << QStringLiteral("light");
        // An INI file gives back the text "0", which is not empty, so it is normalised to dark
        // instead of following the light theme. The typed number 0 in typed_stored_values_data
        // counts as empty.
        QTest::newRow("a stored zero is a word")
            << QByteArray("theme=light\n3d_background=0\n") << QStringLiteral("light") << QStringLiteral("dark");
    }
    void saved_values() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, theme);
        QFETCH(QString, background);
        // isNull() and not isEmpty() decides here, so that just the row without any file skips the
        // section header and the write.
        const QByteArray stored = ini.isNull() ? QByteArray() : QByteArray("[appearance]\n") + ini;
        if (!stored.isNull())
            write_settings(dirs.settings_file(), stored);

        QCOMPARE(_saved_ui_theme(), theme);
        QCOMPARE(_saved_3d_background(), background);
        // Reading must neither create the file nor rewrite it, so existence and bytes are compared
        // after both values were read.
        QCOMPARE(QFileInfo::exists(dirs.settings_file()), !stored.isNull());
        QCOMPARE(read_file(dirs.settings_file()), stored);
    }

    // Typed values, as the Windows registry gives them back.
    void typed_stored_values_data() {
        // Values that are empty, false or zero count as not stored, so stored_appearance_text
        // gives no text and the third column goes unused for them.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("missing") << QVariant() << true << QString();
        QTest::newRow("empty text") << QVariant(QString()) << true << QString();
        QTest::newRow("false") << QVariant(false) << true << QString();
        QTest::newRow("zero") << QVariant(0) << true << QString();
        QTest::newRow("zero real") << QVariant(0.0) << true << QString();
        QTest::newRow("empty list") << QVariant(QStringList()) << true << QString();
        QTest::newRow("text") << QVariant(QStringLiteral("Light")) << false << QStringLiteral("light");
        QTest::newRow("bytes") << QVariant(QByteArray("light")) << false << QStringLiteral("light");
        QTest::newRow("true") << QVariant(true) << false << QStringLiteral("dark");
        QTest::newRow("number") << QVariant(7) << false << QStringLiteral("dark");
        // A list is not unwrapped: it counts as stored, but its one element light is not taken as
        // the word.
        QTest::newRow("one-element list") << QVariant(QStringList{QStringLiteral("light")}) << false << QStringLiteral("dark");
    }
    void typed_stored_values() {
        QFETCH(QVariant, value);
        QFETCH(bool, empty);
        QFETCH(QString, normalized);
        const auto text = stored_appearance_text(value);
        QCOMPARE(!text.has_value(), empty);
        if (text)
            QCOMPARE(normalize_appearance(*text), normalized);
    }

    // Both functions return the normalised word and set it as a property of the application; the
    // third argument decides whether it is saved too.
    void applying_writes_only_when_asked() {
        QCOMPARE(_apply_ui_theme(*qApp, QStringLiteral("LIGHT")), QStringLiteral("light"));
        QCOMPARE(_apply_3d_background(*qApp, QStringLiteral("Light")), QStringLiteral("light"));
        QCOMPARE(qApp->property(UI_THEME_PROPERTY).toString(), QStringLiteral("light"));
        QCOMPARE(qApp->property(VIEWER_BACKGROUND_PROPERTY).toString(), QStringLiteral("light"));
        QVERIFY(!QFileInfo::exists(dirs.settings_file()));

        QCOMPARE(_apply_ui_theme(*qApp, QStringLiteral("LIGHT"), true), QStringLiteral("light"));
        // The empty string becomes dark here even though the theme is light: following the theme
        // belongs to reading the saved values, not to applying one.
        QCOMPARE(_apply_3d_background(*qApp, QString(), true), QStringLiteral("dark"));
        QSettings stored(dirs.settings_file(), QSettings::IniFormat);
        QCOMPARE(stored.value(THEME_KEY).toString(), QStringLiteral("light"));
        QCOMPARE(stored.value(BACKGROUND_3D_KEY).toString(), QStringLiteral("dark"));
    }

    // Sheet and palette are taken after the theme was applied and compared after the background
    // changed, so any restyling by _apply_3d_background shows up.
    void background_leaves_the_ui_theme_alone() {
        _apply_ui_theme(*qApp, QStringLiteral("light"));
        const QString sheet = qApp->styleSheet();
        const QPalette palette = QApplication::palette();
        _apply_3d_background(*qApp, QStringLiteral("dark"), true);
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(QApplication::palette(), palette);
        QCOMPARE(qApp->property(UI_THEME_PROPERTY).toString(), QStringLiteral("light"));
        // The theme was applied without saving, so storing the background must write its own key
        // and not the theme's.
        QVERIFY(!QSettings(dirs.settings_file(), QSettings::IniFormat).contains(THEME_KEY));
    }

    void palette_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("colour");
        const auto row = [](const char* name, const char* theme, QPalette::ColorGroup group, QPalette::ColorRole role,
                            QColor colour) {
            QTest::newRow(name) << QString::fromLatin1(theme) << int(group) << int(role) << colour;
        };
        row("dark active text", "dark", QPalette::Active, QPalette::WindowText, QColor(212, 212, 212));
        row("dark inactive highlight", "dark", QPalette::Inactive, QPalette::Highlight, QColor(38, 79, 120));
        row("dark active highlighted text", "dark", QPalette::Active, QPalette::HighlightedText, QColor(240, 240, 240));
        row("dark tooltip base", "dark", QPalette::Active, QPalette::ToolTipBase, QColor(60, 60, 65));
        row("dark disabled text", "dark", QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
        // A role can differ by group: dark Highlight is (38, 79, 120) when inactive but (80, 80,
        // 80) when disabled, so the group is part of the row.
        row("dark disabled highlight", "dark", QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
        row("dark disabled highlighted text", "dark", QPalette::Disabled, QPalette::HighlightedText, QColor(127, 127, 127));
        row("dark disabled window keeps all", "dark", QPalette::Disabled, QPalette::Window, QColor(45, 45, 48));
        row("dark disabled base keeps all", "dark", QPalette::Disabled, QPalette::Base, QColor(30, 30, 30));
        row("dark disabled link keeps all", "dark", QPalette::Disabled, QPalette::Link, QColor(86, 156, 214));
        row("light active text", "light", QPalette::Active, QPalette::ButtonText, QColor(32, 32, 35));
        row("light inactive highlight", "light", QPalette::Inactive, QPalette::Highlight, QColor(0, 120, 212));
        row("light bright text", "light", QPalette::Active, QPalette::BrightText, QColor(190, 25, 25));
        row("light disabled text", "light", QPalette::Disabled, QPalette::WindowText, QColor(145, 145, 150));
        row("light disabled highlight", "light", QPalette::Disabled, QPalette::Highlight, QColor(205, 205, 208));
        row("light disabled highlighted text", "light", QPalette::Disabled, QPalette::HighlightedText, QColor(145, 145, 150));
        row("light disabled window keeps all", "light", QPalette::Disabled, QPalette::Window, QColor(245, 245, 247));
        row("light disabled link keeps all", "light", QPalette::Disabled, QPalette::Link, QColor(0, 102, 184));
    }
    void palette() {
        QFETCH(QString, theme);
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QColor, colour);
        // The other theme first: nothing of it may survive.
        _apply_ui_theme(*qApp, theme == u"light" ? QStringLiteral("dark") : QStringLiteral("light"));
        _apply_ui_theme(*qApp, theme);
        QCOMPARE(QApplication::palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)), colour);
    }

    // The accent tells the two sheets apart: the theme's own must occur in the sheet and the
    // other's must not.
    void theme_installs_fusion_and_replaces_the_sheet_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("other_accent");
        QTest::newRow("dark") << QStringLiteral("dark") << QStringLiteral("#569cd6") << QStringLiteral("#0078d4");
        QTest::newRow("light") << QStringLiteral("light") << QStringLiteral("#0078d4") << QStringLiteral("#569cd6");
    }
    void theme_installs_fusion_and_replaces_the_sheet() {
        QFETCH(QString, theme);
        QFETCH(QString, accent);
        QFETCH(QString, other_accent);
        // Starting from another style shows that _apply_ui_theme installs Fusion itself and does
        // not just find it in place.
        QApplication::setStyle(QStringLiteral("Windows"));
        _apply_ui_theme(*qApp, theme);
        const QString once = qApp->styleSheet();
        const QPalette palette_once = QApplication::palette();
        qApp->setStyleSheet(QString());   // the sheet wraps the style; look at the style itself
        QCOMPARE(QApplication::style()->metaObject()->className(), "QFusionStyle");
        qApp->setStyleSheet(once);
        QVERIFY(once.startsWith(QStringLiteral("QWidget { font-family: 'Segoe UI', sans-serif; font-size: 12px; }")));
        QVERIFY(once.contains(accent));
        QVERIFY(!once.contains(other_accent));

        // Switching away, back and then applying the same theme twice must end in the same sheet
        // and palette, so nothing accumulates from call to call.
        _apply_ui_theme(*qApp, theme == u"light" ? QStringLiteral("dark") : QStringLiteral("light"));
        _apply_ui_theme(*qApp, theme);
        _apply_ui_theme(*qApp, theme);
        QCOMPARE(qApp->styleSheet(), once);
        QCOMPARE(QApplication::palette(), palette_once);
    }

    // Neither viewer is ever shown, so the notification has to find widgets by more than
    // visibility: one has no parent, the other sits in a closed dialog.
    void previews_are_told_of_every_change() {
        // The flag is on for the two constructors alone; the notifications below must work with it
        // false.
        HAS_MODEL_VIEWER = true;
        // Written straight to the properties, so the later change to light is the first one the
        // viewers are told of.
        qApp->setProperty(UI_THEME_PROPERTY, QStringLiteral("dark"));
        qApp->setProperty(VIEWER_BACKGROUND_PROPERTY, QStringLiteral("dark"));
        ModelViewerWidget hidden_viewer;
        QDialog dialog;   // a preview inside a dialog that is not open
        auto* dialog_viewer = new ModelViewerWidget(&dialog);
        HAS_MODEL_VIEWER = false;

        _apply_3d_background(*qApp, QStringLiteral("light"));
        for (ModelViewerWidget* viewer : {&hidden_viewer, dialog_viewer})
            QCOMPARE(viewer->background_theme(), QStringLiteral("light"));

        _apply_ui_theme(*qApp, QStringLiteral("light"));
        for (ModelViewerWidget* viewer : {&hidden_viewer, dialog_viewer}) {
            QCOMPARE(viewer->info_label()->styleSheet(), QStringLiteral("color: #666666;"));
            QCOMPARE(viewer->background_theme(), QStringLiteral("light"));
        }
        // Back to dark changes the label colour from #666666 to #999999 but not the background,
        // which was set apart from the theme.
        _apply_ui_theme(*qApp, QStringLiteral("dark"));
        QCOMPARE(dialog_viewer->info_label()->styleSheet(), QStringLiteral("color: #999999;"));
        QCOMPARE(dialog_viewer->background_theme(), QStringLiteral("light"));
    }
};

QTEST_MAIN(AppearanceTest)
#include "test_appearance.moc"
