// The save guard's reasons, their order and thresholds, and the message naming the library.
#include "library/save_baseline.h"
#include "library/save_guard.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


using namespace kolmo;
using xml::Element;

namespace {

// A Body with the caption and `items` elements directly under its Items.
xml::ElementPtr body_with(const QString& caption, int items) {
    auto body = Element::create("Body");
    body->set("Caption", caption);
    // Items is created even for a count of zero, so an emptied library still has its container.
    auto container = body->sub("Items");
    // The Guids run from "0" up to `items` - 1, so no two elements of one body share one.
    for (int i = 0; i < items; ++i)
        container->sub("Item")->set("Guid", QString::number(i));
    return body;
}

const QString EMPTIED_5 = QStringLiteral(
    "В загруженной версии было элементов: 5, а перед сохранением стало 0 без подтверждённой операции удаления.");
const QString CAPTION_LOST = QStringLiteral("Исчезло название библиотеки.");
// The text for a count that dropped sharply but not to zero; a drop to zero has the wording above.
QString collapsed(int from, int to) {
    return QStringLiteral("Количество элементов подозрительно уменьшилось с %1 до %2 без подтверждённой операции удаления.")
        .arg(from)
        .arg(to);
}

} // namespace

class TestSaveGuard : public QObject {
    Q_OBJECT

private slots:
    void counts_and_caption_data() {
        // Two item counts, two captions and the confirmation flag go in, and one reason comes out.
        // The rows sit on both sides of each threshold.
        QTest::addColumn<int>("old_items");
        QTest::addColumn<int>("new_items");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("old_caption");
        QTest::addColumn<QString>("new_caption");
        QTest::addColumn<QString>("reason");  // empty: passes

        QTest::newRow("emptied") << 5 << 0 << false << "Lib" << "Lib" << EMPTIED_5;
        // A confirmed deletion explains missing elements, so it lifts both count reasons.
        QTest::newRow("emptied, deletion confirmed") << 5 << 0 << true << "Lib" << "Lib" << QString();
        // With 20 or more elements loaded, fewer than a tenth left counts as a collapse: 1 of 20
        // is refused, while 2 of 20 is exactly a tenth and passes.
        QTest::newRow("20 to 1") << 20 << 1 << false << "Lib" << "Lib" << collapsed(20, 1);
        QTest::newRow("20 to 2") << 20 << 2 << false << "Lib" << "Lib" << QString();
        // Also about a twentieth left, but 19 is under the starting count of 20, so small
        // libraries may shrink this far.
        QTest::newRow("19 to 1") << 19 << 1 << false << "Lib" << "Lib" << QString();
        QTest::newRow("29 to 1") << 29 << 1 << false << "Lib" << "Lib" << collapsed(29, 1);
        // The same tenth at a larger size: 9 of 100 is refused and 10 passes.
        QTest::newRow("100 to 9") << 100 << 9 << false << "Lib" << "Lib" << collapsed(100, 9);
        QTest::newRow("100 to 10") << 100 << 10 << false << "Lib" << "Lib" << QString();
        QTest::newRow("100 to 9, deletion confirmed") << 100 << 9 << true << "Lib" << "Lib" << QString();
        QTest::newRow("0 stays 0") << 0 << 0 << false << "Lib" << "Lib" << QString();
        // A caption of spaces counts as lost, just like an empty one.
        QTest::newRow("caption blanked") << 3 << 3 << false << "Lib" << "   " << CAPTION_LOST;
        // The confirmation covers elements only; a lost caption is refused all the same.
        QTest::newRow("caption blanked, deletion confirmed") << 3 << 3 << true << "Lib" << "" << CAPTION_LOST;
        QTest::newRow("caption empty before and after") << 3 << 3 << false << "" << "" << QString();
        // Both reasons hold here, and only the one about the count is reported.
        QTest::newRow("count reason before caption") << 5 << 0 << false << "Lib" << "" << EMPTIED_5;
    }

    void counts_and_caption() {
        QFETCH(int, old_items);
        QFETCH(int, new_items);
        QFETCH(bool, confirmed);
        QFETCH(QString, old_caption);
        QFETCH(QString, new_caption);
        QFETCH(QString, reason);

        SourceMeta meta;
        meta.path = QStringLiteral("/no/such/dir/Lib.xml");
        // The baseline is written straight into the meta, so each row can pair old and new values
        // freely without loading a library.
        meta._saved_item_count = old_items;
        meta._saved_caption = old_caption;
        // No readable file at the baseline: no disk test.
        const auto got = _save_guard_reason(meta, body_with(new_caption, new_items), confirmed);
        // No reason and an empty text compare as equal here, which lets an empty column mean that
        // the save passes.
        QCOMPARE(got.value_or(QString()), reason);
    }

    void without_baseline_and_without_body() {
        // Nothing was noted at load time, so there is nothing to compare with: an empty body
        // without a caption passes, and so does a full one.
        SourceMeta meta;
        QVERIFY(!_save_guard_reason(meta, body_with(QString(), 0), false));
        QVERIFY(!_save_guard_reason(meta, body_with(QStringLiteral("Lib"), 40), false));

        const QString no_body = QStringLiteral("В памяти отсутствует корректный узел <Body>.");
        // A missing body is refused even without a baseline and with deletions confirmed, because
        // there is nothing to write.
        QCOMPARE(_save_guard_reason(meta, nullptr, true).value_or(QString()), no_body);
        // An element of another name is no body either.
        QCOMPARE(_save_guard_reason(meta, Element::create("Stg"), true).value_or(QString()), no_body);
    }

    void disk_checks_come_first() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lib.xml"));
        {
            // The inner scope closes the file, so the bytes and the modification time are final
            // before the signature is taken.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<Stg><Body Caption=\"Lib\"/></Stg>");
        }
        SourceMeta meta;
        meta.path = path;
        auto body = body_with(QStringLiteral("Lib"), 30);
        // The baseline comes from the body in memory, 30 items and the caption "Lib", and not from
        // the file, which holds no items.
        _set_source_baseline(meta, body);
        meta._disk_signature = _disk_signature(path);  // as the read noted it
        // Without a signature the disk checks would have nothing to compare, and the pass on the
        // next line would prove little.
        QVERIFY(meta._disk_signature);
        QVERIFY(!_save_guard_reason(meta, body, false));

        // Same bytes, another modification time: another program wrote it.
        {
            QFile f(path);
            // ReadWrite leaves the contents alone; WriteOnly would truncate the file and change
            // more than its time.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        }
        const QString changed = QStringLiteral("Файл на диске был изменён или заменён после его загрузки. Возможно, его "
                                               "сохранил другой экземпляр программы.");
        // The body is gone too, but the disk reason is the one reported.
        QCOMPARE(_save_guard_reason(meta, nullptr, false).value_or(QString()), changed);

        QVERIFY(QFile::remove(path));
        // The empty body would also be refused for its count, 30 to 0, and for its caption. The
        // missing file is still the reason given.
        QCOMPARE(_save_guard_reason(meta, body_with(QString(), 0), false).value_or(QString()),
                 QStringLiteral("Исходный файл больше не найден по пути, с которого он был загружен. Возможно, файл "
                                "вручную переименовали, переместили или удалили во время работы программы."));
    }

    void message_names_the_library_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("named");
        // The path wins over the file name, the file name is used when there is no path, and a
        // general word stands in when both are empty.
        QTest::newRow("path") << "/libs/A.libx" << "A.libx" << "/libs/A.libx";
        QTest::newRow("file name only") << "" << "A.libx" << "A.libx";
        QTest::newRow("neither") << "" << "" << "библиотека";
    }

    void message_names_the_library() {
        QFETCH(QString, path);
        QFETCH(QString, filename);
        QFETCH(QString, named);
        SourceMeta meta;
        meta.path = path;
        meta.filename = filename;
        // The reason is placed in the text as given; the function does not check whether it
        // applies to this meta.
        QCOMPARE(_save_guard_message(meta, CAPTION_LOST),
                 QStringLiteral("Сохранение остановлено защитой данных.\n\nФайл: ") + named +
                     QStringLiteral("\nПричина: Исчезло название библиотеки.\n\nОригинальный файл не изменён. "
                                    "Перезагрузите библиотеку или восстановите состояние через историю изменений."));
    }
};

QTEST_GUILESS_MAIN(TestSaveGuard)
#include "test_save_guard.moc"
