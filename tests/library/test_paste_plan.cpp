// The core of an element paste: counting, the GUID census and renewal, model-name reservation in
// both library kinds, the file plan with its invariants and path checks, the reference rewrite and
// the KRVT type merge.
#include "library/paste_file_plan.h"
#include "library/paste_guids.h"
#include "library/paste_names.h"
#include "library/paste_type_merge.h"

#include "library/xml_parse.h"
#include "support/stdout_capture.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Text the parser refuses comes back as a null pointer, so a typing slip in a fixture shows up in
// the test that uses the element and not here.
xml::ElementPtr parse(const QString& text) {
    auto parsed = xml::parse_xml_bytes(text.toUtf8());
    return parsed ? *parsed : nullptr;
}

// Only the fields that counting, the census and the file plan are tested with are filled;
// source_meta stays unset. model_references is separate from content_files on purpose, so a test
// can give a reference that has no bytes behind it, or bytes under another spelling.
ClipboardEntry entry_of(const QString& xml_text, const CopiedFiles& files = {}, const CopiedFolders& folders = {},
                        const QStringList& refs = {}) {
    ClipboardEntry e;
    e.xml_element = parse(xml_text);
    e.content_files = files;
    e.content_folders = folders;
    e.model_references = refs;
    return e;
}

// The parent folders are made first, so a test can name a nested path directly. A short write
// counts as failure through the size comparison, and the file is closed when f goes out of scope,
// before the caller reads the folder.
bool write_file(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The order of the plan is kept, so comparing the result with a list also checks the order in
// which files were planned.
QStringList paths_of(const QList<PasteFile>& files) {
    QStringList out;
    for (const auto& f : files)
        out << f.first;
    return out;
}

// QSet has no fixed iteration order, so its values are sorted before they are compared with a
// literal list. Expected lists in the tests therefore have to be written in sorted order too.
QStringList sorted(QSet<QString> set) {
    QStringList out(set.begin(), set.end());
    out.sort();
    return out;
}

} // namespace

class TestPastePlan : public QObject {
    Q_OBJECT

private slots:
    // In the nested row three items below the copied root carry a model attribute, at two depths,
    // and the count is 3. The rows with no such item below the root still expect 1, so a pasted
    // element is never reported as zero items.
    void count_items_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("count");
        QTest::newRow("element without model") << "<Item/>" << 1;
        QTest::newRow("element itself not counted") << "<Item Content='a.3ds'/>" << 1;
        QTest::newRow("nested folder") << "<Item><Items><Item><Items><Item Content='a'/><Item ModelFileName='b'/>"
                                          "</Items></Item><Item Content='c'/></Items></Item>"
                                       << 3;
        QTest::newRow("content child only") << "<Item><Items><Item><Content>a.3ds</Content></Item></Items></Item>" << 1;
        QTest::newRow("empty folder") << "<Item Caption='F'/>" << 1;
    }
    void count_items() {
        QFETCH(QString, xml);
        QFETCH(int, count);
        QCOMPARE(_count_items_in_xml(parse(xml)), qsizetype(count));
    }

    // The results are positions in the entry list. Entry 0 has a fresh GUID of its own but counts
    // as a duplicate because its inner 'aaa' equals the Body's 'AAA' without regard to case. Entry
    // 3 has no element and appears in neither list, yet it keeps its place, so the entries after
    // it are still 4 and 5.
    void guid_census() {
        const xml::ElementPtr body = parse("<Body Guid='BODY'><Items><Item Guid='AAA'/><Item Guid='{b}'/></Items></Body>");
        const QList<ClipboardEntry> entries{
            entry_of("<Item Guid='new'><Items><Item Guid='aaa'/></Items></Item>"),   // a clash deep inside
            entry_of("<Item Guid=' aaa '/>"),                                         // blanks do not match
            entry_of("<Item Guid='body'/>"),                                          // the Body counts
            ClipboardEntry{},                                                          // no element: neither
            entry_of("<Item Guid='b'/>"),                                             // braces do not match
            entry_of("<Item/>")};
        const GuidCensus census = census_guid_duplicates(body, entries);
        QCOMPARE(census.duplicate_entries, (QList<qsizetype>{0, 2}));
        QCOMPARE(census.new_entries, (QList<qsizetype>{1, 4, 5}));
    }

    void guid_renewal() {
        // Each node stands for one rule: an Item or Body with a value is renewed, an empty or
        // absent Guid is left as it is, and the lower-case item tag and Properties are not touched
        // although they carry values.
        const xml::ElementPtr el = parse("<Item Guid='A'><Items><Item Guid=''/><Item/><item Guid='low'/>"
                                         "<Body Guid='B'/><Item Guid=' '><Properties Guid='P'/></Item></Items></Item>");
        regenerate_guids(el);
        // Lower-case hex without braces, with the version digit 4 and a variant digit of 8, 9, a
        // or b, which is the form of a random GUID.
        const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        // iter() gives the tree in document order with the root first and Items included: 0 is the
        // root, 1 Items, 2 the empty Guid, 3 the absent one, 4 'low', 5 Body, 6 the blank Guid and
        // 7 Properties. Adding a node to the text above shifts these positions.
        const QList<xml::ElementPtr> all = el->iter();
        QVERIFY(v4.match(all[0]->get(u"Guid")).hasMatch());
        QCOMPARE(all[2]->get(u"Guid"), QString());
        QVERIFY(!all[3]->hasAttribute(u"Guid"));
        QCOMPARE(all[4]->get(u"Guid"), QStringLiteral("low"));
        QVERIFY(v4.match(all[5]->get(u"Guid")).hasMatch());
        QVERIFY(v4.match(all[6]->get(u"Guid")).hasMatch());   // spaces count as a value
        QCOMPARE(all[7]->get(u"Guid"), QStringLiteral("P"));
        // Two renewed elements must not share a value; one GUID made per call and stamped on the
        // whole copy would pass the pattern checks but fail here.
        QVERIFY(all[0]->get(u"Guid") != all[5]->get(u"Guid"));
    }

    // The tree has five elements and three marks are expected, one for each Item: the root, the
    // one inside Items and its direct child. The Items and Properties containers get none.
    void new_marks() {
        const xml::ElementPtr el = parse("<Item><Items><Item/></Items><Item/><Properties/></Item>");
        QSet<quint64> ids;
        _register_new_recursive(el, ids);
        QCOMPARE(ids.size(), 3);
    }

    // The rows fix the order of the steps: outer blanks, quotes, blanks inside the quotes,
    // backslashes to slashes, then one leading slash and one content/ prefix in any case. The
    // letter case of what remains is kept, so 'Pump.3DS' survives.
    void logical_form_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logical");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces") << "   " << "";
        QTest::newRow("quotes only") << "\"\"" << "";
        QTest::newRow("full") << " \" Content\\Models\\Pump.3DS \" " << "Models/Pump.3DS";
        QTest::newRow("leading slash") << "/content/a.3ds" << "a.3ds";
        QTest::newRow("upper prefix") << "CONTENT/a.3ds" << "a.3ds";
        QTest::newRow("prefix once") << "content/content/a.3ds" << "content/a.3ds";
        // The leading slash is dropped before the prefix and not again after it, so the second
        // slash of 'Content//a.3ds' stays in the result.
        QTest::newRow("slash after prefix") << "Content//a.3ds" << "/a.3ds";
        QTest::newRow("not a prefix") << "Contents/a.3ds" << "Contents/a.3ds";
        // Without a slash after it the word is an ordinary name, not the prefix, and is returned
        // whole.
        QTest::newRow("bare word") << "content" << "content";
    }
    void logical_form() {
        QFETCH(QString, value);
        QFETCH(QString, logical);
        QCOMPARE(normalise_model_reference(value), logical);
    }

    // A .3ds reference reserves its whole path and its bare file name, both in lower case, and a
    // value without folders gives a single entry because the two are equal. Names that do not end
    // in .3ds reserve nothing, as 'a.3ds.bak' shows.
    void reservation_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("reserved");
        QTest::newRow("path") << "Models/Pump.3DS" << QStringList{"models/pump.3ds", "pump.3ds"};
        QTest::newRow("stl") << "Pump.stl" << QStringList{};
        QTest::newRow("bak") << "a.3ds.bak" << QStringList{};
        QTest::newRow("drive") << "c:/models/a.3ds" << QStringList{"a.3ds", "c:/models/a.3ds"};
        // One letter before the colon is taken as a drive, so the bare name 'a.3ds' is reserved as
        // well. In the next row two letters stand before the colon, so nothing is split off and
        // the name is reserved whole.
        QTest::newRow("drive without slash") << "C:a.3ds" << QStringList{"a.3ds", "c:a.3ds"};
        QTest::newRow("colon in a name") << "ab:c.3ds" << QStringList{"ab:c.3ds"};
        QTest::newRow("cyrillic") << "Шкаф.3DS" << QStringList{"шкаф.3ds"};
    }
    void reservation() {
        QFETCH(QString, value);
        QFETCH(QStringList, reserved);
        PasteNames names;
        names.reserve_model_name(value);
        // A missing value must leave the set alone: the row's expected list has no room for
        // anything this call might add.
        names.reserve_model_name(std::nullopt);
        QCOMPARE(sorted(names.reserved_model_names), reserved);
    }

    void names_of_an_archive_target() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.libx");
        // The entries mix a folder marker, a model, a folder with the same name as that model, a
        // file inside it and a name with a backslash. All of them count as existing names, in
        // lower case with slashes, while only the two .3ds files add reserved model names.
        QVERIFY(write_zip(path, {utf8_entry("Library.xml", "<Stg/>"), utf8_entry("Content/", ""),
                                 utf8_entry("Content/Pump.3ds", "p"), utf8_entry("Content/Pump.3ds/", ""),
                                 utf8_entry("Content/Pump.3ds/readme.txt", "r"), utf8_entry("Models\\x.3ds", "x")}));
        SourceMeta meta;
        meta.path = path;
        meta.is_libx = true;
        const xml::ElementPtr body = parse("<Body><Items><Item ModelFileName='mf.3ds'/><Item><Content>Sub\\C.3ds</Content></Item>"
                                           "</Items></Body>");
        // This file is waiting to be written and is not in the archive yet, so it appears among
        // the reserved names as 'pend.3ds' but not among the existing ones.
        const PendingArchiveFiles pending{{"/x/p.3ds", "Content/Pend.3ds", "/other.libx"}};
        const PasteNames names = gather_paste_names(meta, body, pending);
        QCOMPARE(sorted(names.existing_names), (QStringList{"content/", "content/pump.3ds", "content/pump.3ds/",
                                                            "content/pump.3ds/readme.txt", "library.xml", "models/x.3ds"}));
        QCOMPARE(sorted(names.reserved_model_names),
                 (QStringList{"c.3ds", "mf.3ds", "models/x.3ds", "pend.3ds", "pump.3ds", "sub/c.3ds", "x.3ds"}));
        // A damaged or missing archive reserves nothing from it, silently.
        QVERIFY(QFile::remove(path));
        // With no archive and no pending files, only the references in the Body are left: the
        // attribute 'mf.3ds' and the Content child, which gives both 'sub/c.3ds' and 'c.3ds'.
        const PasteNames without = gather_paste_names(meta, body, {});
        QVERIFY(without.existing_names.isEmpty());
        QCOMPARE(sorted(without.reserved_model_names), (QStringList{"c.3ds", "mf.3ds", "sub/c.3ds"}));
    }

    // For a folder library the existing names are only the files below Content, written relative
    // to the library's folder. A.3ds lies beside the library, so it reserves its name without
    // being an existing Content path, and lib.xml gives neither.
    void names_of_a_folder_target() {
        QTemporaryDir dir;
        QVERIFY(write_file(dir.filePath("lib.xml"), "<Stg/>"));
        QVERIFY(write_file(dir.filePath("Content/Sub/B.3DS"), "b"));
        QVERIFY(write_file(dir.filePath("Content/notes.txt"), "n"));
        QVERIFY(write_file(dir.filePath("A.3ds"), "a"));
        SourceMeta meta;
        meta.path = dir.filePath("lib.xml");
        const PasteNames names = gather_paste_names(meta, parse("<Body/>"), {});
        QCOMPARE(sorted(names.existing_names), (QStringList{"content/notes.txt", "content/sub/b.3ds"}));
        QCOMPARE(sorted(names.reserved_model_names), (QStringList{"a.3ds", "b.3ds", "sub/b.3ds"}));
    }

    void missing_census() {
        auto from = [](const QString& path, const QStringList& missing) {
            ClipboardEntry e;
            e.source_meta = std::make_shared<SourceMeta>();
            e.source_meta->path = path;
            e.missing_content_files = missing;
            return e;
        };
        // The first entry was copied from the target itself, so its missing file is not reported;
        // the other library's files are, in the order they were listed. The last entry has no
        // source at all and must pass through without being dereferenced.
        QCOMPARE(census_missing_models({from("/t.libx", {"a.3ds"}), from("/s.libx", {"b.3ds", "c.3ds"}), ClipboardEntry{}},
                                       "/t.libx"),
                 (QStringList{"b.3ds", "c.3ds"}));
    }

    // Free names stay, clashing ones are numbered in their own case, the related folder follows,
    // existing and already planned paths are never planned again.
    void file_plan() {
        PasteNames names;
        // These two names are taken before the paste, so Chair and lamp_7 have to be renamed while
        // Free may keep its name.
        names.reserve_model_name(QStringLiteral("chair.3ds"));
        names.reserve_model_name(QStringLiteral("lamp_7.3ds"));
        // The name goes into the set directly, so it must already have the lower-case form in
        // which planned paths are looked up. It makes the copied Free.3ds/old.png a path that
        // exists.
        names.existing_names.insert(QStringLiteral("content/free.3ds/old.png"));
        PasteFilePlan plan;
        StdoutCapture out;
        // One entry holds most of the cases: a clash, a repeated file name, a name that already
        // ends in a number, a reference without bytes, and two spellings of the same model. lamp_7
        // is taken, so counting goes on from its own number and gives lamp_8, not lamp_7_1.
        const ClipboardEntry first = entry_of(
            "<Item Caption='E'/>",
            {{"Chair.3DS", "c"}, {"Content\\Free.3ds", "f"}, {"Chair.3DS", "again"}, {"lamp_7.3ds", "l"}},
            {{"Chair.3DS", {{"chair.3ds/tex/chair.3ds/a.png", "a"}}}, {"Free.3ds", {{"Free.3ds/old.png", "o"}}}},
            {"Chair.3DS", "Content\\Free.3ds", "lamp_7.3ds", "nofile.3ds", " \"chair.3ds\" "});
        plan_entry_files(plan, names, 0, first);
        // The same plan and names go into every call, so the name Free.3ds that entry 0 took is no
        // longer free for this one, and its own bytes are planned as Free_1.3ds instead of being
        // joined with the first.
        const ClipboardEntry second = entry_of("<Item/>", {{"Free.3ds", "f2"}}, {}, {"Free.3ds"});
        plan_entry_files(plan, names, 1, second);
        const ClipboardEntry no_element;
        plan_entry_files(plan, names, 2, no_element);
        const QStringList lines = out.finish();

        QCOMPARE(paths_of(plan.files_to_write),
                 (QStringList{"Content/Chair_1.3DS", "Content/Free.3ds", "Content/lamp_8.3ds", "Content/Free_1.3ds"}));
        QCOMPARE(plan.files_to_write[0].second, QByteArray("c"));   // the first pair of a name wins
        // The folder's leading component follows the new name; a deeper occurrence is left alone.
        QCOMPARE(paths_of(plan.folders_to_write), (QStringList{"Content/Chair_1.3DS/tex/chair.3ds/a.png"}));
        QCOMPARE(plan.files_copied, 4);
        QCOMPARE(plan.files_renamed, 3);   // Chair, lamp_7 and the second entry's Free
        // Both related folders are counted although Free's only file was already there and was not
        // planned; the counter is about folders handled, not files written.
        QCOMPARE(plan.folders_copied, 2);
        const EntryFileMapping& m = plan.entry_file_mappings.value(0);
        QCOMPARE(m.value("Chair.3DS"), QStringLiteral("Chair_1.3DS"));
        QCOMPARE(m.value(" \"chair.3ds\" "), QStringLiteral("Chair_1.3DS"));   // same key, same name
        QCOMPARE(m.value("Content\\Free.3ds"), QStringLiteral("Free.3ds"));
        QVERIFY(!m.contains("nofile.3ds"));
        // A reference with no bytes gets no new name, but its name is still held, so a file
        // planned later cannot take it and be picked up by that reference.
        QVERIFY(names.reserved_model_names.contains("nofile.3ds"));
        QCOMPARE(plan.entry_file_mappings.value(1).value("Free.3ds"), QStringLiteral("Free_1.3ds"));
        // An entry without an element leaves no mapping behind, not even an empty one.
        QVERIFY(!plan.entry_file_mappings.contains(2));
        QVERIFY(lines.contains(QStringLiteral("[Paste] Entry 'E': найдено 2 папок с вложениями")));
        QVERIFY(lines.contains(QStringLiteral("[Paste] Папка: Chair.3DS -> Chair_1.3DS, файлов: 1")));
        QVERIFY(lines.contains(QStringLiteral("[Paste] Добавлен файл: Content/Chair_1.3DS/tex/chair.3ds/a.png")));
        // Invariants: no path twice (any case), every planned path now taken.
        QSet<QString> seen;
        // Model files and folder files share one namespace under Content, so the two lists are
        // checked together. Lower case is used because two paths differing only in case count as
        // the same path.
        for (const auto& f : plan.files_to_write + plan.folders_to_write) {
            QVERIFY(!seen.contains(f.first.toLower()));
            seen.insert(f.first.toLower());
            QVERIFY(names.existing_names.contains(f.first.toLower()));
        }
    }

    // Left out and counted; the related folder is announced only when one of its files may be written.
    void file_plan_refuses_escaping_paths_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("folder_files");
        QTest::addColumn<int>("unsafe");
        QTest::addColumn<bool>("folder_line");
        // Only the model's own path is refused here; the file in its folder is still planned,
        // which is why the folder line is expected. That one planned path must contain no '..'
        // either.
        QTest::newRow("dot dot model") << "../../evil.3ds" << QStringList{"x.3ds/a.png"} << 1 << true;
        QTest::newRow("drive model") << "C:/evil.3ds" << QStringList{"x.3ds/a.png"} << 1 << true;
        QTest::newRow("dot dot in folder file") << "x.3ds" << QStringList{"x.3ds/../../evil.png"} << 1 << false;
        QTest::newRow("empty component") << "x.3ds" << QStringList{"x.3ds//a.png"} << 1 << false;
        QTest::newRow("dot component") << "x.3ds" << QStringList{"x.3ds/./a.png"} << 1 << false;
        QTest::newRow("one of two folder files") << "x.3ds" << QStringList{"x.3ds/../a.png", "x.3ds/b.png"} << 1 << true;
        QTest::newRow("both folder files") << "x.3ds" << QStringList{"x.3ds/../a.png", "x.3ds/./b.png"} << 2 << false;
    }
    void file_plan_refuses_escaping_paths() {
        QFETCH(QString, model);
        QFETCH(QStringList, folder_files);
        QFETCH(int, unsafe);
        QFETCH(bool, folder_line);
        PasteNames names;
        PasteFilePlan plan;
        StdoutCapture out;
        CopiedFiles files;
        for (const QString& f : folder_files)
            files.append({f, "f"});
        // The model name is used as the file, as the key of its folder and as the reference, so
        // the three are handled as one model even when the name itself is refused.
        plan_entry_files(plan, names, 0, entry_of("<Item/>", {{model, "m"}}, {{model, files}}, {model}));
        const QStringList lines = out.finish();
        QStringList planned = paths_of(plan.files_to_write + plan.folders_to_write);
        for (const QString& p : planned)
            QVERIFY2(!p.contains("..") && !p.contains(':') && !p.contains("//") && !p.contains("/./"), qPrintable(p));
        // One model file plus the folder files, less the refused ones. In the 'both folder files'
        // row that is 1 + 2 - 2 = 1, the model alone.
        QCOMPARE(planned.size(), 1 + folder_files.size() - unsafe);
        QCOMPARE(plan.files_unsafe, unsafe);
        QCOMPARE(lines.filter(QStringLiteral("[Paste] Пропущен файл с недопустимым путём")).size(), unsafe);
        // The folder is announced once at most, however many of its files are planned.
        QCOMPARE(lines.filter(QStringLiteral("[Paste] Папка: ")).size(), folder_line ? 1 : 0);
    }

    void reference_rewrite() {
        const xml::ElementPtr el = parse("<Item Content=' Content\\A.3ds '><Items><Item ModelFileName='b.3ds'>"
                                         "<Content>content/B.3ds</Content></Item><Item Content='other.3ds'/><Item/></Items></Item>");
        // A value is looked up as written and also in its logical form: ' Content\\A.3ds ' is a
        // key as it stands, while 'content/B.3ds' is found only as 'B.3ds'. Case matters, so
        // 'B.3ds' and 'b.3ds' lead to different new names.
        const EntryFileMapping mapping{{" Content\\A.3ds ", "A_1.3ds"}, {"A.3ds", "A_1.3ds"}, {"B.3ds", "B_2.3ds"},
                                       {"b.3ds", "b_2.3ds"}};
        update_file_references(el, mapping);
        const QList<xml::ElementPtr> items = el->iter(u"Item");
        QCOMPARE(items[0]->get(u"Content"), QStringLiteral("A_1.3ds"));
        QCOMPARE(items[1]->get(u"ModelFileName"), QStringLiteral("b_2.3ds"));
        QVERIFY(!items[1]->hasAttribute(u"Content"));
        // The new name goes into the child's text, where the old one was. Adding a Content
        // attribute beside it would leave the item with two references.
        QCOMPARE(items[1]->find(u"Content")->text(), QStringLiteral("B_2.3ds"));
        QCOMPARE(items[2]->get(u"Content"), QStringLiteral("other.3ds"));
        QVERIFY(!items[3]->hasAttribute(u"Content") && !items[3]->hasAttribute(u"ModelFileName"));
    }

    void type_merge() {
        // Two numberings are in play. Counting only Item elements, A is 0, B is 1 and the second A
        // is 2; counting every child, Note also takes a place. Type references use the first and
        // the append position uses the second.
        const xml::ElementPtr body = parse("<Body><StgContext><types><Item title='A' id='ida'/><Note/>"
                                           "<Item title='B' id='idb'/><Item title='A' id='ida2'/></types></StgContext></Body>");
        SourceMeta meta;
        // An empty title or id leaves the attribute out altogether, so the merge sees it as
        // absent. The extra attribute shows later that the whole definition was carried over and
        // not just the fields used for matching.
        auto def = [](const QString& title, const QString& id) {
            const xml::ElementPtr x = xml::Element::create(QStringLiteral("Item"));
            if (!title.isEmpty())
                x->set(QStringLiteral("title"), title);
            if (!id.isEmpty())
                x->set(QStringLiteral("id"), id);
            x->set(QStringLiteral("extra"), QStringLiteral("kept"));
            return KrvtTypeDefinition{title, x};
        };
        const KrvtTypeDefinitions buffered{{"0", def("A", "")},        // known title: the later position
                                           {"1", def("C", "idb")},     // new title, known id
                                           {"2", def("D", "")},        // new
                                           {"5", def("D", "")},        // same title as just appended
                                           {"7", def("", "")},         // untitled, no id: appended
                                           {"8", def("", "")}};        // and again
        // The title is tried first and then the id: 'C' is unknown but its id belongs to B, so it
        // maps to 1. D is appended as 3 and the second D finds it there. Untitled definitions
        // without an id never match each other, so they become 4 and 5.
        const KrvtTypeMerge merge = merge_krvt_types(buffered, body, meta);
        QCOMPARE(merge.old_to_new_index, (QHash<QString, QString>{{"0", "2"}, {"1", "1"}, {"2", "3"}, {"5", "3"},
                                                                  {"7", "4"}, {"8", "5"}}));
        QCOMPARE(merge.krvt_types_added, 3);
        QCOMPARE(merge.appended.size(), 3);
        QCOMPARE(merge.appended[0].index, qsizetype(4));   // children of any tag count
        QCOMPARE(merge.appended[0].element->get(u"extra"), QStringLiteral("kept"));
        // The appended element is a copy, so later changes to the library do not reach the
        // clipboard, which may be pasted again.
        QVERIFY(merge.appended[0].element != buffered[2].second.xml);
        QCOMPARE(meta.stg_context, body->find(u"StgContext"));

        // Each value is replaced once: the root's 0 becomes 2 and is not looked up again, although
        // 2 maps to 3. '07' is compared as text and matches no key. Nested Items are followed, but
        // an Item under Properties is out of reach.
        const xml::ElementPtr copy = parse("<Item Type='0'><Item Type='07'/><Items><Item Type='2'><Items>"
                                           "<Item Type='8'/></Items></Item></Items><Properties><Item Type='2'/></Properties></Item>");
        update_types(copy, merge.old_to_new_index);
        const QList<xml::ElementPtr> items = copy->iter(u"Item");
        QCOMPARE(items[0]->get(u"Type"), QStringLiteral("2"));
        QCOMPARE(items[1]->get(u"Type"), QStringLiteral("07"));
        QCOMPARE(items[2]->get(u"Type"), QStringLiteral("3"));
        QCOMPARE(items[3]->get(u"Type"), QStringLiteral("5"));
        QCOMPARE(items[4]->get(u"Type"), QStringLiteral("2"));   // not an Item child route
    }

    void type_merge_creates_catalogue_only_when_needed() {
        const xml::ElementPtr bare = parse("<Body/>");
        SourceMeta meta;
        // With nothing to merge the Body must stay as it was, since an empty catalogue would
        // change the library for no reason.
        QVERIFY(merge_krvt_types({}, bare, meta).old_to_new_index.isEmpty());
        QVERIFY(!bare->find(u"StgContext"));
        const xml::ElementPtr x = xml::Element::create(QStringLiteral("Item"));
        const KrvtTypeMerge merge = merge_krvt_types({{"3", KrvtTypeDefinition{"T", x}}}, bare, meta);
        // A catalogue made from nothing gets the aType attribute, and its first type has index 0.
        const xml::ElementPtr types = bare->find(u"StgContext")->find(u"types");
        QVERIFY(types);
        QCOMPARE(types->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(merge.old_to_new_index.value("3"), QStringLiteral("0"));
        // A catalogue beside the Body (in the meta) takes the types; none is made inside the Body.
        const xml::ElementPtr body2 = parse("<Body/>");
        SourceMeta beside;
        // The catalogue already holds X at 0, so T becomes 1. It has no aType either, and the
        // merge adds the missing attribute to an existing catalogue as well.
        beside.stg_context = parse("<StgContext><types><Item title='X'/></types></StgContext>");
        const KrvtTypeMerge merge2 = merge_krvt_types({{"3", KrvtTypeDefinition{"T", x}}}, body2, beside);
        QVERIFY(!body2->find(u"StgContext"));
        QCOMPARE(merge2.old_to_new_index.value("3"), QStringLiteral("1"));
        QCOMPARE(beside.stg_context->find(u"types")->get(u"aType"), QStringLiteral("0"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPastePlan)
#include "test_paste_plan.moc"
