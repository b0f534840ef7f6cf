/*
 * Opens the plain_box message boxes and checks how they look and what they return. Each table row
 * holds a call in a BoxCall; answer_boxes runs it, presses a button in the box that appears and
 * returns a record of what was shown. The slot then compares that record, and the value the call
 * returned, with the row.
 */
#include "dialogs/plain_message_box.h"
#include "support/widgets/message_box_answers.h"

#include <QtTest>

#include <functional>

using namespace kolmo;
using namespace kolmo::test;

using BoxCall = std::function<QMessageBox::StandardButton()>;
// Registers the function type with Qt's meta-type system, which a test column needs to store and
// fetch it.
Q_DECLARE_METATYPE(BoxCall)

class TestPlainMessageBox : public QObject {
    Q_OBJECT
private slots:
    // Each kind keeps Qt's icon and buttons, shows markup and entities exactly as typed, and answers
    // with the button pressed.
    void kinds_show_text_as_typed_data() {
        QTest::addColumn<BoxCall>("call");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("pressed");
        // The lambdas below capture this text by value, because they run after this function has
        // returned.
        const QString text = QStringLiteral("Элемент «<b>Болт</b> &amp; <a href=\"x\">гайка</a>»\nвторая строка");
        QTest::newRow("information") << BoxCall([=] { return plain_box::information(nullptr, "Т", text); })
                                     << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("warning") << BoxCall([=] { return plain_box::warning(nullptr, "Т", text); })
                                 << int(QMessageBox::Warning) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("critical") << BoxCall([=] { return plain_box::critical(nullptr, "Т", text); })
                                  << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        // No buttons are passed, so this row also fixes the default pair of a question, Yes and
        // No.
        QTest::newRow("question no") << BoxCall([=] { return plain_box::question(nullptr, "Т", text); })
                                     << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                                     << int(QMessageBox::No);
        // The button pressed, Discard, differs from the Cancel passed as default, so returning the
        // default by mistake would fail the row.
        QTest::newRow("three buttons")
            << BoxCall([=] {
                   return plain_box::warning(nullptr, "Т", text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Cancel);
               })
            << int(QMessageBox::Warning) << int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
            << int(QMessageBox::Discard);
    }
    void kinds_show_text_as_typed() {
        QFETCH(BoxCall, call);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, pressed);
        // NoButton is none of the expected answers, so a call that assigned nothing would be
        // noticed.
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        const QList<SeenBox> seen = answer_boxes([&] { answer = call(); },
                                                 [&](const SeenBox&) { return QMessageBox::StandardButton(pressed); });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Т"));
        QVERIFY(seen[0].text.startsWith(QStringLiteral("Элемент «<b>Болт</b> &amp; <a href")));
        QCOMPARE(seen[0].text_format, Qt::PlainText);
        QCOMPARE(int(seen[0].icon), icon);
        QCOMPARE(int(seen[0].buttons), buttons);
        QCOMPARE(int(answer), pressed);
    }

    // The default button is the one asked for; closing the box with Escape answers No.
    void defaults_and_escape() {
        const QList<SeenBox> seen = answer_boxes([] {
            // QVERIFY returns from the lambda alone when it fails, so the slot goes on to the
            // checks below.
            QVERIFY(!plain_box::ask_yes_no(nullptr, "Т", "?", QMessageBox::No));
        });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].default_button, QMessageBox::No);
        bool yes = false;
        answer_boxes([&] { yes = plain_box::ask_yes_no(nullptr, "Т", "?", QMessageBox::Yes); });
        QVERIFY(yes);
    }
};

QTEST_MAIN(TestPlainMessageBox)
#include "test_plain_message_box.moc"
