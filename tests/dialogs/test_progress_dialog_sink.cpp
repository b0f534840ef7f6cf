// A core pass's progress in a progress dialog: label and value as reported, and a cancel that
// arrives while the pass runs is seen at its next question.
#include "dialogs/progress_dialog_sink.h"
#include "support/sheet_rows.h"
#include "tables/import_rows.h"

#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

using namespace kolmo;

class TestProgressDialogSink : public QObject {
    Q_OBJECT
private slots:
    void shows_label_and_value_and_keeps_the_label_on_an_empty_one() {
        QProgressDialog dialog(QStringLiteral("Начало"), QStringLiteral("Отмена"), 0, 10);
        DialogProgressSink sink(dialog);
        sink.step(3, 10, QStringLiteral("Шаг 3"));
        QCOMPARE(dialog.labelText(), QStringLiteral("Шаг 3"));
        QCOMPARE(dialog.value(), 3);
        sink.step(4, 10, QString());
        QCOMPARE(dialog.labelText(), QStringLiteral("Шаг 3"));
        QCOMPARE(dialog.value(), 4);
        QVERIFY(!sink.cancelled());
    }

    // The click is delivered by the events a step lets run; the row reading stops before the next row.
    void a_cancel_during_a_pass_stops_it() {
        QProgressDialog dialog(QStringLiteral("Загрузка элементов…"), QStringLiteral("Отмена"), 0, 30);
        dialog.setMinimumDuration(0);
        QList<QStringList> rows{{QStringLiteral("Имя")}};
        for (int i = 0; i < 30; ++i)
            rows.append({QStringLiteral("e%1").arg(i)});
        QTimer::singleShot(0, &dialog, &QProgressDialog::cancel);
        DialogProgressSink sink(dialog);
        tables::ExistingElementIndex none;
        QList<tables::ImportedElementData> out;
        tables::process_import_rows(test::sheet_of(rows), QString(), none, out, &sink);
        QVERIFY(sink.cancelled());
        // Rows 1..9 are read before the first step at row 10 lets the click in.
        QCOMPARE(out.size(), 9);
    }
};

QTEST_MAIN(TestProgressDialogSink)
#include "test_progress_dialog_sink.moc"
