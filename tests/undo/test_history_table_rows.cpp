// The texts of the change-history table: positions relative to the current state, grey lines of
// steps that left the cache, memory figures and the summary, under a Russian default locale.
#include "undo/history_table_rows.h"

#include <QLocale>
#include <QTest>

using namespace kolmo;

namespace {

// A step that changes nothing and reports the name and size it was given. Both directions succeed,
// so the manager moves through its history freely and the table texts depend only on these two
// values.
class SizedStep : public Command {
public:
    SizedStep(QString name, qint64 size) : name_(std::move(name)), size_(size) {}
    bool execute() override { return true; }
    bool undo() override { return true; }
    QString get_description() const override { return name_; }
    qint64 get_memory_size() const override { return size_; }

private:
    QString name_;
    qint64 size_;
};

CommandPtr step(const QString& name, qint64 size = 0) { return std::make_shared<SizedStep>(name, size); }

// Collects cell c of every row, base row included, so a history of three steps gives four entries.
QStringList column(const HistoryTable& table, int c) {
    QStringList out;
    for (const auto& row : table.rows)
        out << row.cells[c];
    return out;
}

} // namespace

class TestHistoryTableRows : public QObject {
    Q_OBJECT
private slots:
    // Russian number formatting writes a decimal comma, while the expected figures below use a
    // point ("1.5 КБ"). Setting this locale makes a memory text that follows the default locale
    // fail.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void empty_history() {
        UndoManager m;
        const HistoryTable t = history_table(m);
        QCOMPARE(t.rows.size(), 1);
        // Even without steps the table has one row, the base state. It has no time and shows a
        // dash for memory, and it is the current row.
        QCOMPARE(t.rows[0].cells, QStringList({"0", "Текущее состояние", "", "Начало доступного обратимого кэша", "—"}));
        QCOMPARE(t.rows[0].jump_value, 0);
        QCOMPARE(t.current_row, std::optional<int>(0));
        QCOMPARE(t.summary, QStringLiteral("Записей в журнале: 0 · доступно для перехода: 0 · обратимый кэш: 0.0 КБ"));
    }

    void positions_follow_the_current_state_data() {
        QTest::addColumn<int>("undos");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("current");
        QTest::newRow("all applied") << 0
                                     << QStringList{"Доступно: отменить 3 шаг(а)", "Доступно: отменить 2 шаг(а)",
                                                    "Доступно: отменить 1 шаг(а)", "Текущее состояние"}
                                     << 3;
        // Row r stands for the state after r steps. With one of three steps undone the current row
        // is 2, so row 0 is two undos away and row 3 is one redo away.
        QTest::newRow("one undone") << 1
                                    << QStringList{"Доступно: отменить 2 шаг(а)", "Доступно: отменить 1 шаг(а)",
                                                   "Текущее состояние", "Доступно: повторить 1 шаг(а)"}
                                    << 2;
        QTest::newRow("all undone") << 3
                                    << QStringList{"Текущее состояние", "Доступно: повторить 1 шаг(а)",
                                                   "Доступно: повторить 2 шаг(а)", "Доступно: повторить 3 шаг(а)"}
                                    << 0;
    }
    void positions_follow_the_current_state() {
        QFETCH(int, undos);
        QFETCH(QStringList, states);
        QFETCH(int, current);
        UndoManager m;
        for (const char* name : {"s1", "s2", "s3"})
            QVERIFY(m.execute_command(step(QString::fromLatin1(name), 100)));
        for (int i = 0; i < undos; ++i)
            QVERIFY(m.undo());
        const HistoryTable t = history_table(m);
        QCOMPARE(column(t, 1), states);
        QCOMPARE(column(t, 0), QStringList({"0", "1", "2", "3"}));
        QCOMPARE(column(t, 3), QStringList({"Начало доступного обратимого кэша", "s1", "s2", "s3"}));
        QCOMPARE(t.current_row, std::optional<int>(current));
        // Starts at 1 because the base row has no journal entry; row r therefore pairs with
        // journal entry r - 1.
        for (int r = 1; r < 4; ++r) {
            QCOMPARE(t.rows[r].jump_value, r);
            QVERIFY(t.rows[r].reachable);
            QCOMPARE(t.rows[r].cells[2], m.journal()[r - 1].changed_at);
        }
    }

    void evicted_steps_and_events_are_grey() {
        // A count limit of one makes the second step push the first out.
        UndoManager m(1, 128);
        QVERIFY(m.execute_command(step("old", 10)));
        QVERIFY(m.execute_command(step("new", 10)));   // evicts "old"
        // Clearing adds a journal line of its own with the reason as its description, which makes
        // four rows: base, "old", "new" and the clearing.
        m.clear(QStringLiteral("Загружена другая библиотека"));
        const HistoryTable t = history_table(m);
        QCOMPARE(t.rows.size(), 4);
        // The earlier reason stays: "old" was already evicted when the cache was cleared, and its
        // row still names the count limit.
        QCOMPARE(t.rows[1].cells[1], QStringLiteral("Недоступно — Шаг вытеснен лимитом количества"));
        QCOMPARE(t.rows[1].cells[4], QStringLiteral("удалён"));
        QVERIFY(!t.rows[1].reachable);
        // An unreachable row keeps its jump value, so the value alone does not tell whether a jump
        // is possible; reachable does.
        QCOMPARE(t.rows[1].jump_value, 1);
        QCOMPARE(t.rows[3].cells[1], QStringLiteral("Кэш очищен"));
        QCOMPARE(t.rows[3].cells[3], QStringLiteral("Загружена другая библиотека"));
        QCOMPARE(t.rows[3].cells[4], QStringLiteral("удалён"));
        QVERIFY(!t.rows[3].reachable);
        QCOMPARE(t.current_row, std::optional<int>(0));   // base row: nothing is applied any more
    }

    void memory_text_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.0 КБ";
        QTest::newRow("1536 bytes") << qint64(1536) << "1.5 КБ";
        // The unit is chosen from the byte count, not from the rounded figure: 1048575 / 1024 is
        // 1023.999, which rounds to 1024.0 but stays in kilobytes. Megabytes start at exactly
        // 1048576 and get two decimals.
        QTest::newRow("one byte below a megabyte") << qint64(1048575) << "1024.0 КБ";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.00 МБ";
        QTest::newRow("two and a half megabytes") << qint64(2621440) << "2.50 МБ";
    }
    void memory_text() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(history_memory_text(bytes), text);
    }

    // The total follows the rows' unit rule: kilobytes below one megabyte.
    void summary_uses_the_rows_unit() {
        UndoManager small;
        QVERIFY(small.execute_command(step("a", 3000)));
        QCOMPARE(history_table(small).summary,
                 QStringLiteral("Записей в журнале: 1 · доступно для перехода: 1 · обратимый кэш: 2.9 КБ"));

        UndoManager m;
        QVERIFY(m.execute_command(step("a", 3000)));
        QVERIFY(m.execute_command(step("b", 1048576)));
        // The undone step still counts, both as reachable and in the total: 3000 + 1048576 =
        // 1051576 bytes, or 1.00 МБ. Without "b" the total would read 2.9 КБ.
        QVERIFY(m.undo());
        const HistoryTable t = history_table(m);
        QCOMPARE(t.rows[1].cells[4], QStringLiteral("2.9 КБ"));
        QCOMPARE(t.rows[2].cells[4], QStringLiteral("1.00 МБ"));
        QCOMPARE(t.summary, QStringLiteral("Записей в журнале: 2 · доступно для перехода: 2 · обратимый кэш: 1.00 МБ"));
    }

    void five_thousand_lines() {
        UndoManager m;
        for (int i = 0; i < 5000; ++i)
            QVERIFY(m.execute_command(step(QStringLiteral("шаг %1").arg(i), 10)));
        const HistoryTable t = history_table(m);
        QCOMPARE(t.rows.size(), 5001);
        // Row 5000 is current, so row r is 5000 - r undos away and row 4951 needs 49. The 50 kept
        // steps are rows 4951 to 5000; the step of row 4950 has left the cache, so that row is
        // grey.
        QCOMPARE(t.current_row, std::optional<int>(5000));
        // The count limit keeps the newest 50 steps reachable.
        QCOMPARE(t.rows[4951].cells[1], QStringLiteral("Доступно: отменить 49 шаг(а)"));
        QVERIFY(!t.rows[4950].reachable);
    }
};

QTEST_GUILESS_MAIN(TestHistoryTableRows)
#include "test_history_table_rows.moc"
