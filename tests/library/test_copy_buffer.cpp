// The copy buffer's merge rules, the copy report's wording and a folder's element count.
#include "library/copy_buffer.h"

#include "library/xml_parse.h"

#include <QtTest>

using namespace kolmo;

namespace {

// Builds an entry around a bare Item. Each folder name becomes a folder holding one file,
// name/x.png, whose bytes are the folder's own name, so a test can tell from the bytes which
// folder it is looking at. Each type gets a fresh Item element of its own.
ClipboardEntry entry(const CopiedFiles& files, const QStringList& folders, const QList<std::pair<QString, QString>>& types) {
    ClipboardEntry e;
    e.xml_element = xml::Element::create(QStringLiteral("Item"));
    e.content_files = files;
    for (const QString& f : folders)
        e.content_folders.append({f, {{f + QStringLiteral("/x.png"), f.toUtf8()}}});
    for (const auto& [key, title] : types)
        e.krvt_types.append({key, KrvtTypeDefinition{title, xml::Element::create(QStringLiteral("Item"))}});
    return e;
}

} // namespace

// The slots share no state. The two with a _data partner run once per row of its table, so a new
// case needs only a new row.
class TestCopyBuffer : public QObject {
    Q_OBJECT

private slots:
    void merge_rules() {
        CopyBufferMerge merge;
        QVERIFY(merge.empty());
        merge.add(entry({{"a.3ds", "first"}, {"Chair.3ds", "C"}}, {"a.3ds"}, {{"3", "old"}, {"1", "one"}}));
        // Overlaps the first entry on purpose: the file a.3ds, the folder a.3ds and the type key 3
        // all come a second time.
        merge.add(entry({{"a.3ds", "second"}, {"chair.3ds", "c"}, {"a\\b.3ds", "ab"}}, {"a.3ds", "b.3ds"},
                        {{"3", "new"}, {"0", "zero"}}));
        const CopyBuffer buf = merge.take();
        QCOMPARE(buf.entries.size(), 2);
        // The first pair per exact reference text wins; texts differing in case or slash are distinct.
        QCOMPARE(buf.all_content_files, (CopiedFiles{{"a.3ds", "first"}, {"Chair.3ds", "C"}, {"chair.3ds", "c"},
                                                     {"a\\b.3ds", "ab"}}));
        // Three folder references came in, one of them twice, so two are left, in the order they
        // first arrived.
        QCOMPARE(buf.all_content_folders.size(), 2);
        QCOMPARE(buf.all_content_folders[0].files[0].second, QByteArray("a.3ds"));
        QCOMPARE(buf.all_content_folders[1].reference, QStringLiteral("b.3ds"));
        // A key keeps its first place and takes the later definition.
        QStringList keys, titles;
        // Key 3 arrives as old, then as new: it stays ahead of 1 and 0 but shows the title new.
        for (const auto& [k, d] : buf.all_krvt_types) {
            keys << k;
            titles << d.title;
        }
        QCOMPARE(keys, (QStringList{"3", "1", "0"}));
        QCOMPARE(titles, (QStringList{"new", "one", "zero"}));
        // The entries keep their own lists.
        QCOMPARE(buf.entries[1].content_files.size(), 3);
    }

    void report_text_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("types");
        QTest::addColumn<QString>("expected");
        // Every row is given the same name, yet only a single entry is reported by it; several are
        // reported by their number. A count of zero leaves its part out, as the folders do here.
        // The closing bar is the last argument handed to copy_report_text.
        QTest::newRow("one with file and type") << 1 << 1 << 0 << 1 << "Скопировано: Стул, 1 файл(ов) модели, 1 KRVT тип(ов)|";
        QTest::newRow("three bare") << 3 << 0 << 0 << 0 << "Скопировано элементов: 3|";
        QTest::newRow("all counts") << 2 << 12 << 1 << 3
                                    << "Скопировано элементов: 2, 12 файл(ов) модели, 1 вложенных папок, 3 KRVT тип(ов)|";
    }
    void report_text() {
        QFETCH(int, entries);
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(int, types);
        QFETCH(QString, expected);
        CopyBuffer buf;
        // Default-built entries and numbered references are enough, as the expected texts hold
        // only list sizes and the name passed in.
        for (int i = 0; i < entries; ++i)
            buf.entries.append(ClipboardEntry{});
        for (int i = 0; i < files; ++i)
            buf.all_content_files.append({QString::number(i), {}});
        for (int i = 0; i < folders; ++i)
            buf.all_content_folders.append({QString::number(i), {}});
        for (int i = 0; i < types; ++i)
            buf.all_krvt_types.append({QString::number(i), {}});
        QCOMPARE(copy_report_text(buf, QStringLiteral("Стул"), QStringLiteral("|")), expected);
    }

    // Only the Content and ModelFileName attributes make an element; a <Content> child does not.
    void element_count_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "<Item Caption='F'/>" << 0;
        // Five Items here carry one of the two attributes, at several depths and both inside and
        // outside an Items wrapper, yet 4 are counted: the attribute alone is not enough.
        QTest::newRow("nested") << "<Item><Items><Item Content='a.3ds'/><Item><Items><Item ModelFileName='b'/>"
                                   "<Item Content=' c '><Items><Item Content='under.3ds'/></Items></Item></Items></Item>"
                                   "</Items><Item Content='direct.3ds'/></Item>"
                                << 4;
        // The second Item does have a Content attribute, but it is only spaces and counts as none.
        QTest::newRow("content child only") << "<Item><Items><Item><Content>a.3ds</Content></Item>"
                                               "<Item Content='  '><Content>b.3ds</Content></Item></Items></Item>"
                                            << 0;
    }
    void element_count() {
        QFETCH(QString, folder);
        QFETCH(int, count);
        const auto el = xml::parse_xml_bytes(folder.toUtf8());
        // The parse result may be empty, so it is checked before it is dereferenced below.
        QVERIFY(el);
        QCOMPARE(_count_child_items(*el), qsizetype(count));
    }
};

QTEST_GUILESS_MAIN(TestCopyBuffer)
#include "test_copy_buffer.moc"
