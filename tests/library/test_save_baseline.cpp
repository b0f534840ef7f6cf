/*
 * Checks how a library's saved baseline (caption, item count, body signature) is taken, and how
 * later changes are told apart from it. Most tests build a small body tree, wrap it in a source
 * record, set a baseline and then ask whether the record has unsaved changes. The baseline comes
 * by several routes: from the tree, from the bytes of a written document, from a signature kept
 * after such a write, or from a pending object that must be finished. The size and time of the
 * file on disk are a separate part of the record, refreshed on their own.
 */
#include "library/library_xml_bytes.h"
#include "library/save_baseline.h"
#include "library/xml_bytes.h"
#include "support/file_bytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;
using xml::Element;

namespace {

// Builds two folders holding one and two items, so the item count is 2 + 1 + 2 = 5, as folders
// count too. The caption is padded with plain spaces and a no-break space to show that the state
// holds it trimmed.
xml::ElementPtr library_body() {
    auto body = Element::create("Body");
    body->set("Caption", QString::fromUtf16(u"  Lib\u00a0"));
    auto items = body->sub("Items");
    for (int f = 0; f < 2; ++f) {
        auto folder = items->sub("Item");
        folder->set("Caption", "F");
        auto inner = folder->sub("Items");
        for (int i = 0; i < (f ? 2 : 1); ++i) {
            auto it = inner->sub("Item");
            // Gives g00 in the first folder, g10 and g11 in the second. Tests below reach these
            // items by position, so the order matters.
            it->set("Guid", QStringLiteral("g%1%2").arg(f).arg(i));
            it->set("Value", "1");
            it->set("Tag", "t");
        }
    }
    return body;
}

// The record points at the caller's tree instead of copying it, so a later edit through the
// caller's pointer shows up in the record. No baseline is set here.
SourceMetaPtr meta_for(const QString& path, const xml::ElementPtr& body) {
    auto m = std::make_shared<SourceMeta>();
    m->path = path;
    m->body = body;
    return m;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot with the same name without it. A failed QVERIFY or QCOMPARE
// returns from its slot at once, so a check can guard the lines after it.
class TestSaveBaseline : public QObject {
    Q_OBJECT
private slots:
    void body_state_fields() {
        const BodyState s = _body_state(library_body());
        QCOMPARE(s.caption, QStringLiteral("Lib"));
        QCOMPARE(s.items, 5);
        // A SHA-256 digest is 32 bytes, hence 64 hex digits. Signatures are compared as strings,
        // so the case of the digits has to be fixed.
        QCOMPARE(s.signature.size(), 64);
        QCOMPARE(s.signature, s.signature.toLower());
        auto empty = Element::create("Body");
        empty->sub("Items");
        // The Items element itself is not counted, only the Item elements under it.
        QCOMPARE(_body_state(empty).items, 0);
        QCOMPARE(_body_state(empty).caption, QString());
        // A null body is accepted and gives the default state.
        QCOMPARE(_body_state(nullptr), BodyState{});
    }

    // A save takes the new baseline from the bytes it wrote: it must be what a fresh look at the
    // saved body gives, or the library reads as changed after its save (or as saved when it is not).
    // The body's Items lack aType, which the write repairs.
    void baseline_from_saved_document_data() {
        QTest::addColumn<int>("extra_items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("context");
        QTest::newRow("small") << 0 << QString() << false;
        // Holds a lone LF, a CRLF pair and a lone CR. A writer may treat these differently, and
        // the signature taken from the bytes must still match the one worked out from the tree.
        QTest::newRow("line ends in text and tail") << 0 << QStringLiteral("a\nb\r\nc\r") << true;
        QTest::newRow("written by threads") << 6000 << QStringLiteral("x\ny") << true;
    }
    void baseline_from_saved_document() {
        QFETCH(int, extra_items);
        QFETCH(QString, text);
        QFETCH(bool, context);
        auto body = library_body();
        auto items = body->find(u"Items");
        for (int i = 0; i < extra_items; ++i)
            items->sub("Item")->set("Guid", QStringLiteral("x%1").arg(i));
        // The text goes both inside the body and after its end tag, because the tail is part of
        // the signature as well.
        items->child(0)->setText(text);
        body->setTail(text);
        auto stg_context = context ? Element::create("StgContext") : nullptr;
        BodyBytes where;
        const QByteArray document = _build_xml_bytes_for(body, stg_context, 0, &where);
        // The body's share must lie strictly inside the document, with bytes before and after it.
        // A range that covered the whole document would fail here.
        QVERIFY(where.begin > 0 && where.begin + where.size < document.size());
        QVERIFY(document.mid(where.begin).startsWith("<Body "));
        const BodyBaseline taken = _document_body_baseline(*body, document, where);
        // The fresh state is worked out after the write, so both sides describe the tree as the
        // write left it.
        QCOMPARE(taken.state, _body_state(body));
        QCOMPARE(taken.state.items, 5 + extra_items);

        QTemporaryDir dir;
        const QString path = dir.filePath("lib.xml");
        write_file(path, document);
        auto meta = meta_for(path, body);
        _set_source_baseline(*meta, body, taken);
        QVERIFY(!_source_has_unsaved_changes(*meta));
        // Changes the second folder's caption from F to G, which proves that the baseline taken
        // from bytes also detects edits and does not merely report no changes.
        items->child(1)->set("Caption", "G");
        QVERIFY(_source_has_unsaved_changes(*meta));
    }

    // The whole document's bodies: the signature kept from a body's share of the written bytes is
    // the one a fresh look gives, it serves the baseline taken next, and a change after it is seen.
    void signatures_kept_from_a_whole_document() {
        // Large enough for the threaded write, while the second body stays small, so both sizes
        // pass through one document.
        auto body = library_body();
        for (int i = 0; i < 6000; ++i)   // written by threads
            body->find(u"Items")->sub("Item")->set("Guid", QStringLiteral("x%1").arg(i));
        auto second = library_body();
        body->setTail("\n");
        auto meta = meta_for(QStringLiteral("a.libx"), body);
        auto other = meta_for(QStringLiteral("b.libx"), second);
        // Has a body built just like the second one, but as a separate object that is not among
        // the bodies written. It must therefore end up with no kept signature.
        auto unrelated = meta_for(QStringLiteral("c.libx"), library_body());
        QList<BodyBytes> where;
        const QByteArray document = _build_xml_bytes({body, second}, Element::create("StgContext"), &where);
        QCOMPARE(where.size(), 2);
        // The ranges in the last argument run parallel to the list of bodies, and a record is
        // served through the body it points at. The null record in the list must be passed over.
        _keep_written_body_signatures({meta, other, unrelated, nullptr}, {body, second}, document, where);
        // Also guards the dereferences below, since the kept signature is optional.
        QVERIFY(meta->_worked_out_signature && other->_worked_out_signature);
        QVERIFY(!unrelated->_worked_out_signature);
        QCOMPARE(meta->_worked_out_signature->signature, _body_state(body).signature);
        QCOMPARE(other->_worked_out_signature->signature, _body_state(second).signature);

        // No ready baseline is passed in, so this call can draw on the signature kept above. The
        // item count must still be right, though only a signature was kept.
        _set_source_baseline(*meta, body);
        QCOMPARE(meta->_saved_body_signature, _body_state(body).signature);
        QCOMPARE(meta->_saved_item_count, _body_state(body).items);
        QVERIFY(!_source_has_unsaved_changes(*meta));

        // Changed after the document was written: the baseline is worked out afresh.
        second->find(u"Items")->child(0)->set("Caption", "G");
        // The kept signature now describes the tree before the edit. Using it here would make the
        // library read as changed straight after its baseline was set.
        _set_source_baseline(*other, second);
        QCOMPARE(other->_saved_body_signature, _body_state(second).signature);
        QVERIFY(!_source_has_unsaved_changes(*other));

        // Room made for what the libraries held changes no byte.
        meta->xml_size = 1000;
        other->xml_size = 234;
        // 1000 + 234 = 1234: the record whose body is not listed and the null record add nothing.
        QCOMPARE(_recorded_xml_size({meta, other, unrelated, nullptr}, {body, second}), 1234);
        const QByteArray again = _build_xml_bytes({body, second}, nullptr);
        // The last argument is only a size to reserve for, so the output must be identical with
        // and without it.
        QCOMPARE(_build_xml_bytes({body, second}, nullptr, nullptr, again.size()), again);
    }

    // Starts from one base signature and undoes each edit before trying the next, so that a
    // difference comes from a single cause.
    void signature_sees_every_difference() {
        auto body = library_body();
        const QString base = _body_state(body).signature;
        auto item = body->find(u"Items")->child(0)->find(u"Items")->child(0);

        item->set("Value", "2");
        QVERIFY(_body_state(body).signature != base);
        item->set("Value", "1");
        QCOMPARE(_body_state(body).signature, base);  // brought back: nothing unsaved

        item->setTail(" ");
        QVERIFY(_body_state(body).signature != base);
        item->setTail(QString());
        body->setTail("\n");
        QVERIFY(_body_state(body).signature != base);  // the Body's own tail counts
        body->setTail(QString());

        item->removeAttribute(u"Guid");
        // Removing and setting the attribute again moves it to the end: Guid, Value, Tag becomes
        // Value, Tag, Guid. The signature covers the written bytes, so order counts even when the
        // values are equal.
        item->set("Guid", "g00");  // same attributes, other order
        QVERIFY(_body_state(body).signature != base);
    }

    void disk_signature() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Lib.libx");
        // A missing file and an empty path both give an empty optional, not a signature with size
        // zero.
        QVERIFY(!_disk_signature(path));
        QVERIFY(!_disk_signature(QString()));
        write_file(path, "12345");
        const auto first = _disk_signature(path);
        QVERIFY(first);
        QCOMPARE(first->size, 5);
        const auto p = std::filesystem::path(path.toStdU16String());
        // Moves the time by a full ten seconds, so the difference survives file systems that store
        // times coarsely.
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::seconds(10));
        QVERIFY(_disk_signature(path) != first);  // touched: same bytes, new time
    }

    void baseline_and_refreshes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Lib.libx");
        write_file(path, "v1");
        auto body = library_body();
        auto meta = meta_for(path, body);
        // Shares the body object with the first record and differs only in how the path is
        // written. Both records must therefore follow each other through edits and refreshes.
        auto twin = meta_for(dir.path() + "/./Lib.libx", body);  // the same file, spelled otherwise
        auto other = meta_for(dir.filePath("Other.libx"), library_body());
        const QList<SourceMetaPtr> sources{meta, twin, other};
        for (const auto& m : sources)
            _set_source_baseline(*m, m->body);
        QCOMPARE(*meta->_saved_caption, QStringLiteral("Lib"));
        QCOMPARE(*meta->_saved_item_count, 5);
        QVERIFY(!meta->_disk_signature);  // the read or the save records it, never the baseline by path

        QVERIFY(!_has_unsaved_library_changes(sources, {}));
        body->set("Caption", "Renamed");
        QVERIFY(_source_has_unsaved_changes(*meta));
        // One changed record in the list is enough.
        QVERIFY(_has_unsaved_library_changes(sources, {}));

        write_file(path, "v2, longer");
        // A third spelling of the same path, so matching cannot rest on comparing the strings as
        // they are. The new content is 10 bytes long, the size checked below.
        _refresh_source_disk_signature_for_path(sources, dir.path() + "//./Lib.libx", *_disk_signature(path));
        // The fallback value lets a missing signature fail the comparison instead of dereferencing
        // an empty optional.
        QCOMPARE(meta->_disk_signature.value_or(DiskSignature{}).size, 10);
        QCOMPARE(twin->_disk_signature.value_or(DiskSignature{}).size, 10);
        QVERIFY(!other->_disk_signature);
        QVERIFY(_source_has_unsaved_changes(*meta));  // the disk part only

        // A path that matches no record must leave the baselines alone, so the renamed caption
        // still counts as unsaved.
        _refresh_source_baseline_for_path(sources, dir.filePath("Unknown.libx"));
        QVERIFY(_source_has_unsaved_changes(*meta));
        write_file(path, "v3");
        _refresh_source_baseline_for_path(sources, path);
        // The file now holds 2 bytes, yet the recorded size stays 10: refreshing the baseline
        // takes the body's state and does not look at the disk.
        QCOMPARE(meta->_disk_signature.value_or(DiskSignature{}).size, 10);  // as the save recorded it
        QVERIFY(!_source_has_unsaved_changes(*meta));
        QVERIFY(!_source_has_unsaved_changes(*twin));
        QCOMPARE(*meta->_saved_caption, QStringLiteral("Renamed"));
        QVERIFY(!_has_unsaved_library_changes(sources, {}));
        // An entry in the second list counts as unsaved by itself, even though no body differs
        // from its baseline here.
        QVERIFY(_has_unsaved_library_changes(sources, {{"/tmp/m.3ds", "Content/m.3ds", path}}));
        QVERIFY(!_has_unsaved_library_changes({}, {}));
    }

    void no_baseline_never_unsaved() {
        auto meta = meta_for("x.libx", library_body());
        QVERIFY(!_source_has_unsaved_changes(*meta));
        // A signature that is present but empty is treated like an absent one.
        meta->_saved_body_signature = QString();
        QVERIFY(!_source_has_unsaved_changes(*meta));
        // A baseline of a null body counts zero items and leaves nothing to compare with, so the
        // record does not read as changed although it still has a body.
        _set_source_baseline(*meta, nullptr);
        QCOMPARE(*meta->_saved_item_count, 0);
        QVERIFY(!_source_has_unsaved_changes(*meta));
    }

    // The check after a baseline works the signature out again only once some element has changed:
    // every way of changing one must be seen, and a change brought back must read as nothing unsaved.
    void every_change_is_seen_after_a_baseline() {
        using Change = std::function<void(const xml::ElementPtr& item)>;
        // Each row makes one edit that alters the written bytes, for example Value from 1 to 2.
        // Plain and shared-text overloads have separate rows because each must report the change
        // itself. The rows that go through parent() alter the folder's list of children, not the
        // item.
        const QList<std::pair<const char*, Change>> changes{
            {"setTag", [](const auto& e) { e->setTag("Other"); }},
            {"setText", [](const auto& e) { e->setText("t"); }},
            {"setText shared", [](const auto& e) { e->setText(xml::SharedText(QStringLiteral("t"))); }},
            {"setTail", [](const auto& e) { e->setTail(" "); }},
            {"setTail shared", [](const auto& e) { e->setTail(xml::SharedText(QStringLiteral(" "))); }},
            {"set existing", [](const auto& e) { e->set("Value", "2"); }},
            {"set new", [](const auto& e) { e->set("New", "2"); }},
            {"set shared", [](const auto& e) { e->set("Value", xml::SharedText(QStringLiteral("2"))); }},
            {"removeAttribute", [](const auto& e) { e->removeAttribute(u"Tag"); }},
            {"clearAttributes", [](const auto& e) { e->clearAttributes(); }},
            {"addAttribute", [](const auto& e) { e->addAttribute(QStringLiteral("A"), QStringLiteral("1")); }},
            {"addAttribute shared", [](const auto& e) {
                 e->addAttribute(xml::intern_name(QStringLiteral("A")), xml::SharedText(QStringLiteral("1")));
             }},
            {"append", [](const auto& e) { e->append(Element::create("X")); }},
            {"insert", [](const auto& e) { e->insert(0, Element::create("X")); }},
            {"appendNew", [](const auto& e) { e->appendNew(Element::create("X")); }},
            {"sub", [](const auto& e) { e->sub("X"); }},
            {"takeAt", [](const auto& e) { e->parent()->takeAt(0); }},
            {"remove", [](const auto& e) { e->parent()->remove(e.get()); }},
            {"detach", [](const auto& e) { e->detach(); }},
            {"clearChildren", [](const auto& e) { e->parent()->clearChildren(); }},
        };
        for (const auto& [name, change] : changes) {
            // A new body and record for each row, so one edit cannot hide a later one that goes
            // unnoticed.
            auto body = library_body();
            auto meta = meta_for("x.libx", body);
            _set_source_baseline(*meta, body);
            // Asking once before the edit matters: the check may keep this clean answer, and the
            // edit has to make it look again.
            QVERIFY(!_source_has_unsaved_changes(*meta));
            // Picks g10, which has g11 as a sibling, so taking one child away leaves the folder
            // with another, while clearing the children removes both.
            change(body->find(u"Items")->child(1)->find(u"Items")->child(0));
            // The row's name is printed on failure, as the line number is the same for the whole
            // table.
            QVERIFY2(_source_has_unsaved_changes(*meta), name);
        }

        auto body = library_body();
        auto meta = meta_for("x.libx", body);
        _set_source_baseline(*meta, body);
        auto item = body->find(u"Items")->child(0);
        item->set("Caption", "G");
        QVERIFY(_source_has_unsaved_changes(*meta));
        QVERIFY(_source_has_unsaved_changes(*meta));   // asked twice with no change between
        item->set("Caption", "F");
        QVERIFY(!_source_has_unsaved_changes(*meta));
        meta->body = library_body();   // another body of the same bytes
        // The comparison is by content, so replacing the tree with an equal one is no change.
        QVERIFY(!_source_has_unsaved_changes(*meta));
        // Edits the replacement tree, not the one the baseline was taken from: the check must
        // follow the body the record holds now.
        meta->body->setTail("\n");
        QVERIFY(_source_has_unsaved_changes(*meta));
    }

    void baseline_taken_on_a_thread() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Lib.libx");
        write_file(path, "v1");
        auto now = meta_for(path, library_body());
        _set_source_baseline(*now, now->body);
        auto later = meta_for(path, library_body());
        {
            // Works on a separate body with equal content, so the results can be compared field by
            // field with the baseline set directly above.
            PendingSourceBaseline pending(later);
            // Puts the result into the record. The checks wait until the object has gone out of
            // scope, so they also cover its destruction after a finish.
            pending.finish();
        }
        QCOMPARE(later->_saved_caption, now->_saved_caption);
        QCOMPARE(later->_saved_item_count, now->_saved_item_count);
        QCOMPARE(later->_saved_body_signature, now->_saved_body_signature);
        QVERIFY(!_source_has_unsaved_changes(*later));
        later->body->set("Caption", "Renamed");
        QVERIFY(_source_has_unsaved_changes(*later));

        // Left unfinished (the open failed): the record gets no baseline, and nothing is left running.
        auto failed = meta_for(path, library_body());
        { PendingSourceBaseline pending(failed); }
        // Destroying the object without finish() must leave the optional empty, which the unsaved
        // check reads as no baseline.
        QVERIFY(!failed->_saved_body_signature);
    }

    // Builds 20,000 items with 22 elements each (Item, Properties and 20 Property), about 440,000
    // in total, with non-ASCII names so that characters of several bytes are written too.
    void signature_of_a_large_library() {
        auto body = Element::create("Body");
        auto items = body->sub("Items");
        for (int i = 0; i < 20000; ++i) {
            auto it = items->sub("Item");
            it->set("Guid", QStringLiteral("{%1}").arg(i));
            it->set("Caption", QString::fromUtf8("Элемент %1").arg(i));
            auto props = it->sub("Properties");
            for (int p = 0; p < 20; ++p) {
                auto prop = props->sub("Property");
                prop->set("Name", QString::fromUtf8("Группа|Параметр %1").arg(p));
                prop->set("Value", QString::number(i * p));
                prop->set("Tag", "tag");
            }
        }
        QElapsedTimer t;
        t.start();
        const BodyState s = _body_state(body);
        // The time is only reported and has no limit, so a slow machine does not fail the test.
        qInfo("body state of 20,000 elements with 20 parameters each: %lld ms", t.elapsed());
        // Properties and Property elements are not counted as items.
        QCOMPARE(s.items, 20000);
        // A Body this large is written on several threads: the signature is still that of the bytes
        // one thread writes, and it sees a change in the last element as in the first.
        const QByteArray one_thread = element_bytes(*body);
        // Pins down what the signature is: the lower-case hex SHA-256 of the body element's bytes.
        QCOMPARE(s.signature,
                 QString::fromLatin1(QCryptographicHash::hash(one_thread, QCryptographicHash::Sha256).toHex()));
        // The last parameter of the last item, whose value was 19999 * 19 = 379981. A digest that
        // dropped the final share of the bytes would miss this edit.
        items->child(19999)->find(u"Properties")->child(19)->set("Value", "changed");
        QVERIFY(_body_state(body).signature != s.signature);
    }
};

// Runs the tests under a core application, with no GUI or display needed. The moc output is
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSaveBaseline)
#include "test_save_baseline.moc"
