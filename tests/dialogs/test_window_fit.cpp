// A window keeps its size and place where it fits the screen and is cut to it, centred, where
// it does not; shown on a screen too small, it opens inside it.
#include "dialogs/window_fit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace kolmo;

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void fitted_geometry_data() {
        QTest::addColumn<QRect>("inner");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");   // null: it stays as it is
        const QRect small(0, 0, 1366, 728);
        const QMargins title(1, 30, 1, 1);
        QTest::newRow("main window on a large screen") << QRect(0, 0, 1400, 850) << QMargins() << QRect(0, 0, 1920, 1040) << QRect();
        QTest::newRow("exactly the area") << QRect(0, 0, 1366, 728) << QMargins() << small << QRect();
        QTest::newRow("main window on a small screen") << QRect(0, 0, 1400, 850) << QMargins() << small << QRect(0, 0, 1366, 728);
        QTest::newRow("import, with a frame") << QRect(40, 40, 1500, 900) << title << small << QRect(1, 30, 1364, 697);
        QTest::newRow("only too tall") << QRect(0, 0, 1000, 800) << QMargins() << small << QRect(183, 0, 1000, 728);
        QTest::newRow("screen off the origin") << QRect(0, 0, 1400, 850) << QMargins() << QRect(1920, 40, 1366, 728)
                                               << QRect(1920, 40, 1366, 728);
        QTest::newRow("fits, but hangs below") << QRect(100, 60, 1200, 690) << title << small << QRect(100, 37, 1200, 690);
        QTest::newRow("fits, but starts left of it") << QRect(-20, 100, 600, 400) << title << small << QRect(1, 100, 600, 400);
        QTest::newRow("fits inside with its frame") << QRect(1, 30, 1364, 697) << title << small << QRect();
    }
    void fitted_geometry() {
        QFETCH(QRect, inner);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const std::optional<QRect> fitted = fitted_window_geometry(inner, frame, available);
        QCOMPARE(fitted.value_or(QRect()), expected);
        if (fitted)
            QVERIFY(available.contains(fitted->marginsAdded(frame)));
    }

    // Shown, a window larger than the screen opens inside it, its minimum size giving way.
    void shown_window_fits_its_screen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        dialog.setMinimumSize(area.size() + QSize(50, 50));
        dialog.resize(area.size() + QSize(200, 100));
        fit_to_screen_on_show(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(area.contains(dialog.frameGeometry()), qPrintable(QDebug::toString(dialog.frameGeometry())));

        QDialog small;
        small.resize(300, 200);
        fit_to_screen_on_show(&small);
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        QCOMPARE(small.size(), QSize(300, 200));
    }

    // A dialog takes its own place before it is fitted: centred over the window that opened it,
    // not where it was made.
    void shown_dialog_opens_centred_over_its_parent() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget parent;
        parent.setGeometry(QRect(area.topLeft() + QPoint(200, 150), QSize(800, 500)));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QDialog dialog(&parent);
        dialog.resize(300, 200);
        fit_to_screen_on_show(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QDebug::toString(dialog.frameGeometry())));
    }
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
