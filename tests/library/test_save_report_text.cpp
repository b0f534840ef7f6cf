// The texts a save shows: the summary of saving every library, the pending files left out of an
// archive, and the question before deletions become final.
#include "library/save_report_text.h"
#include "undo/confirmable_deletions.h"

#include <QTest>

using namespace kolmo;

namespace {
// Numbered from 1, so the last line of a list also tells how many entries it has.
QList<SaveFailure> failures(int n) {
    QList<SaveFailure> out;
    for (int i = 1; i <= n; ++i)
        out.append({QStringLiteral("/l/%1.xml").arg(i), QStringLiteral("ошибка %1").arg(i)});
    return out;
}
QStringList names(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Элемент %1").arg(i);
    return out;
}
// The fixed opening of the question. The list of captions and the closing line are added in
// `deletion_question`.
const QString QUESTION_HEAD = QStringLiteral("После сохранения файлы моделей удалённых элементов будут потеряны "
                                             "безвозвратно.\nОтменить удаление после сохранения будет невозможно.");
} // namespace

class TestSaveReportText : public QObject {
    Q_OBJECT

private slots:
    void summary() {
        // Without failures or cancelled libraries only the count is left, with no empty error
        // section.
        QCOMPARE(_save_summary_text(3, {}, {}), QStringLiteral("Успешно сохранено: 3"));
        QCOMPARE(_save_summary_text(1, failures(1), {}),
                 QStringLiteral("Успешно сохранено: 1\nОшибок: 1\n\n• /l/1.xml: ошибка 1"));

        // Eight is the most that is listed by name: all eight appear, and no line about further
        // ones follows.
        const QString eight = _save_summary_text(0, failures(8), {});
        QCOMPARE(eight.count(QStringLiteral("• ")), 8);
        QVERIFY(eight.endsWith(QStringLiteral("• /l/8.xml: ошибка 8")));

        const QStringList nine = _save_summary_text(0, failures(9), {}).split(u'\n');
        QCOMPARE(nine[1], QStringLiteral("Ошибок: 9"));
        // Two count lines, an empty line, eight bullets and the closing line make 12.
        QCOMPARE(nine.size(), 2 + 1 + 8 + 1);
        // The remainder counts only what was not listed: 9 - 8 = 1.
        QCOMPARE(nine.last(), QStringLiteral("… и ещё 1"));
    }

    void summary_after_cancel_names_what_was_not_written() {
        // The libraries that were never reached get a section of their own after the errors, with
        // their own count, and are not added to the failures.
        QCOMPARE(_save_summary_text(1, failures(1), {QStringLiteral("/l/b.libx"), QStringLiteral("/l/c.xml")}),
                 QStringLiteral("Успешно сохранено: 1\nОшибок: 1\n\n• /l/1.xml: ошибка 1"
                                "\n\nСохранение отменено, не сохранено: 2\n\n• /l/b.libx\n• /l/c.xml"));
    }

    // Each file a save left out is named with its own cause, under what became of its element: a
    // change the editor still holds waits for the next save, an old model the archive kept is told as
    // kept, else the element was saved without one. The save is a warning then, whatever its own
    // title; a save that left nothing out keeps its title and its information box.
    void unwritten_pending_files_data() {
        // `reason` is the detail handed in with the loss, `cause` the words expected after the
        // file name, and `heading` the group the file must appear in.
        QTest::addColumn<PendingLoss>("loss");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("old_kept");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("heading");
        const QString without = QStringLiteral("Не записаны в архив, элементы сохранены без модели: %1");
        const QString kept = QStringLiteral("Не записаны в архив, в нём осталась прежняя модель: %1");
        const QString waits = QStringLiteral("Не записаны в архив, изменения ждут следующего сохранения: %1");
        QTest::newRow("gone") << PendingLoss::Gone << "" << false << "файл не найден" << without;
        QTest::newRow("replaced by another file") << PendingLoss::Replaced << "" << false << "файл заменён другим файлом"
                                                  << without;
        QTest::newRow("changed since the import") << PendingLoss::Changed << "" << false << "файл изменён после импорта"
                                                  << without;
        QTest::newRow("gone, the old model kept") << PendingLoss::Gone << "" << true << "файл не найден" << kept;
        // The detail is not shown alone: it follows a fixed phrase saying that the temporary copy
        // was not made again.
        QTest::newRow("not staged again for want of room")
            << PendingLoss::NotStagedAgain << "/tmp/k/m_7.3ds: нет места на диске" << false
            << "временная копия не создана заново: /tmp/k/m_7.3ds: нет места на диске" << waits;
        // The old model was kept here too, yet the file goes under the waiting changes: that
        // heading takes precedence over the one for a kept model.
        QTest::newRow("not staged again, the old model kept")
            << PendingLoss::NotStagedAgain << "нет места на диске" << true
            << "временная копия не создана заново: нет места на диске" << waits;
        // For an unreadable file the detail is the whole cause, with nothing put before it.
        QTest::newRow("unreadable") << PendingLoss::Unreadable << "нет доступа: /m/a.3ds" << false
                                    << "нет доступа: /m/a.3ds" << without;
    }
    void unwritten_pending_files() {
        QFETCH(PendingLoss, loss);
        QFETCH(QString, reason);
        QFETCH(bool, old_kept);
        QFETCH(QString, cause);
        QFETCH(QString, heading);
        // The second file stays the same in each row: gone, with no old model kept, so it belongs
        // to the group saved without a model. The first file varies and either joins it or gets a
        // group of its own.
        const QList<UnwrittenPending> left_out{{"Content/a.3ds", loss, reason, "/tmp/k/m_7.3ds", old_kept},
                                               {"Content/b.3ds", PendingLoss::Gone, QString(), "/m/b.3ds"}};
        const QString without = QStringLiteral("Не записаны в архив, элементы сохранены без модели: %1");
        const QString a = QStringLiteral("• Content/a.3ds: ") + cause, b = QStringLiteral("• Content/b.3ds: файл не найден");
        // Files with the same outcome share one heading. Two gone files give one heading with 2
        // and two bullets; a waiting file and a gone one give two headings with 1 each, the
        // waiting one first.
        const QString text = heading == without
                                 ? "\n\n" + without.arg(2) + "\n\n" + a + "\n" + b
                                 : "\n\n" + heading.arg(1) + "\n\n" + a + "\n\n" + without.arg(1) + "\n\n" + b;
        QCOMPARE(_unwritten_pending_text(left_out), text);
        for (const QString& title : {QStringLiteral("Успех"), QStringLiteral("Успешно"), QStringLiteral("Сохранение завершено")}) {
            // The last field marks a warning. Whatever title came in is replaced, and the list is
            // added after the caller's own text.
            QCOMPARE(_save_result(title, "Сохранено в /l/a.libx", left_out),
                     (SaveResult{"Сохранено не полностью", "Сохранено в /l/a.libx" + text, true}));
            QCOMPARE(_save_result(title, "Сохранено в /l/a.libx", {}), (SaveResult{title, "Сохранено в /l/a.libx", false}));
        }
        // With nothing left out the text is empty, so it can be appended without a check.
        QCOMPARE(_unwritten_pending_text({}), QString());
    }

    void deletion_question_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("list");
        // Deletions whose elements have no caption still get a bullet, with nothing after it.
        QTest::newRow("none with a caption") << QStringList() << "\n• ";
        // Equal captions are not merged, since each stands for an element of its own.
        QTest::newRow("repeated caption") << QStringList{"Стул", "Стул"} << "\n• Стул\n• Стул";
        QStringList eight_lines;
        for (const QString& n : names(8))
            eight_lines << QStringLiteral("• ") + n;
        QTest::newRow("eight") << names(8) << QStringLiteral("\n") + eight_lines.join(u'\n');
        // The same eight lines as in the row before, then the remainder: 10 - 8 = 2.
        QTest::newRow("ten") << names(10) << QStringLiteral("\n") + eight_lines.join(u'\n') + "\n… и ещё 2";
    }

    void deletion_question() {
        QFETCH(QStringList, captions);
        QFETCH(QString, list);
        QCOMPARE(_deletion_question_text(captions), QUESTION_HEAD + list + QStringLiteral("\n\nСохранить?"));
    }
};

QTEST_GUILESS_MAIN(TestSaveReportText)
#include "test_save_report_text.moc"
