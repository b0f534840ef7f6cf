/*
 * Builds import records by hand, turns them into library XML and checks the resulting tree: a
 * single element, the unit table, a batch placed under folder paths, and a batch stopped by its
 * progress object. Two small helpers reduce an element to its attribute names or child tags, so
 * comparisons cover order as well as content. The insertion takes pointers into the record list,
 * so that list has to stay alive and unmodified until the call returns. The count it reports then
 * decides which planned files still belong to inserted records.
 */
#include "support/item_builder.h"
#include "support/recording_progress.h"
#include "tables/import_element_build.h"
#include "tables/import_insertion.h"

#include <QRegularExpression>
#include <QTest>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

QStringList attribute_names(const xml::ElementPtr& e) {
    QStringList out;
    for (const auto& a : e->attributes())
        out << a.first;
    return out;
}

QStringList child_tags(const xml::ElementPtr& e) {
    QStringList out;
    for (const auto& c : e->children())
        out << c->tag();
    return out;
}

// Has an Items container but no Guid, so tests can tell a folder that was already there from one
// the import creates, which does get a Guid.
xml::ElementPtr folder(const QString& caption) {
    auto f = xml::Element::create(QStringLiteral("Item"));
    f->set(QStringLiteral("Caption"), caption);
    f->sub(QStringLiteral("Items"));
    return f;
}

// The guid follows from the name ("e1" gives "g-e1"). lib_path is the folder path below the root;
// an empty one names no folder.
ImportedElementData rec(const QString& name, const QString& lib_path) {
    ImportedElementData r;
    r.name = name;
    r.guid = QStringLiteral("g-") + name;
    r.lib_path = lib_path;
    return r;
}

} // namespace

class TestImportElementBuild : public QObject {
    Q_OBJECT
private slots:
    void element_layout() {
        ImportedElementData r;
        r.guid = QStringLiteral("0f0e0d0c-0000-4000-8000-000000000001");
        // The "#U+002F" sequence stands for an escaped slash and becomes a single "_" in the
        // caption.
        r.name = QStringLiteral("Труба#U+002FОтвод");
        r.model = QStringLiteral("pipe.3ds");
        // Upper case and surrounding spaces are deliberate: the lookup ignores both, so " MM "
        // gives "2".
        r.units = QStringLiteral(" MM ");
        // Each parameter is name, tag, value. Four go in and three come out, because the group
        // "Разное" is left out of the properties.
        r.custom_params = {{QStringLiteral("A"), {{"x", "", "1"}, {"z", "L", ""}}},
                           {QStringLiteral("Разное"), {{"skip", "S", "v"}}},
                           {QStringLiteral("B"), {{"", "T", "2"}}}};
        r.documents = {{QStringLiteral("manual.pdf"), QStringLiteral("/src/manual.pdf")},
                       {QStringLiteral("scheme.dwg"), QStringLiteral("/src/scheme.dwg")}};
        const xml::ElementPtr e = _create_element_from_data(r);
        QCOMPARE(e->tag(), QStringLiteral("Item"));
        QCOMPARE(attribute_names(e), (QStringList{"Guid", "Caption", "Content", "ModelFileName", "Measure"}));
        QCOMPARE(e->get(u"Caption"), QStringLiteral("Труба_Отвод"));
        QCOMPARE(e->get(u"Content"), QStringLiteral("pipe.3ds"));
        QCOMPARE(e->get(u"Measure"), QStringLiteral("2"));
        QCOMPARE(child_tags(e), (QStringList{"Properties", "Documents"}));
        const xml::ElementPtr props = e->child(0);
        QCOMPARE(props->attributes(), (QList<xml::Attribute>{{"aType", "0"}}));
        QCOMPARE(props->childCount(), 3);
        // The property name is group, "|", parameter. An empty tag writes no Tag attribute, while
        // an empty value is still written, as the next check shows.
        QCOMPARE(props->child(0)->attributes(), (QList<xml::Attribute>{{"Name", "A|x"}, {"Value", "1"}}));
        QCOMPARE(props->child(1)->attributes(), (QList<xml::Attribute>{{"Name", "A|z"}, {"Value", ""}, {"Tag", "L"}}));
        QCOMPARE(props->child(2)->get(u"Name"), QStringLiteral("B|"));
        const xml::ElementPtr docs = e->child(1);
        QCOMPARE(docs->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(child_tags(docs), (QStringList{"Documents", "Documents"}));
        // Only the document's name reaches the XML; its source path stays in the record for the
        // copying step.
        QCOMPARE(docs->child(1)->attributes(), (QList<xml::Attribute>{{"Name", "scheme.dwg"}}));

        ImportedElementData bare;
        // Holds both an escaped and a literal slash: the caption replaces the escape and keeps the
        // literal one. With no model set, the file name is the raw name plus ".3ds".
        bare.name = QStringLiteral("A#U+002FB/C");
        bare.custom_params = {{QStringLiteral("Разное"), {{"n", "t", "v"}}}};
        const xml::ElementPtr b = _create_element_from_data(bare);
        QCOMPARE(b->get(u"Caption"), QStringLiteral("A_B/C"));
        QCOMPARE(b->get(u"ModelFileName"), QStringLiteral("A#U+002FB/C.3ds"));
        QVERIFY(!b->hasAttribute(u"Measure"));
        // The only group is the skipped one and there are no documents, so neither container is
        // created, not even an empty one.
        QVERIFY(b->children().isEmpty());
    }

    void measure_table_data() {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("measure");   // "-" for none
        for (const char* m : {"м", "m", "метр", "метры", "meters", " Метры "})
            QTest::newRow(m) << QString::fromUtf8(m) << "0";
        for (const char* c : {"см", "cm", "сантиметр", "сантиметры", "Centimeters"})
            QTest::newRow(c) << QString::fromUtf8(c) << "1";
        for (const char* mm : {"мм", "mm", "миллиметр", "миллиметры", "MILLIMETERS"})
            QTest::newRow(mm) << QString::fromUtf8(mm) << "2";
        // The whole trimmed text has to match: a trailing dot, an extra digit or a space inside
        // the word gives no measure at all.
        for (const char* none : {"", "мм.", "m2", "метр ы"})
            QTest::newRow(none) << QString::fromUtf8(none) << "-";
    }
    void measure_table() {
        QFETCH(QString, units);
        QFETCH(QString, measure);
        QCOMPARE(measure_for_units(units).value_or(QStringLiteral("-")), measure);
    }

    void folder_chains() {
        auto body = xml::Element::create(QStringLiteral("Body"));
        auto items = body->sub(QStringLiteral("Items"));
        auto pipes = folder(QStringLiteral("Трубы"));
        items->append(pipes);
        auto element_named_a = make_item(QStringLiteral("e"), QStringLiteral("A"));
        element_named_a->set(QStringLiteral("ModelFileName"), QStringLiteral("a.3ds"));
        // The folders built here have no Guid either, so a missing Guid alone must not make this
        // element pass for a folder.
        element_named_a->removeAttribute(u"Guid");
        items->append(element_named_a);
        auto model_folder = folder(QStringLiteral("M"));
        // A model file name does not stop this from being a folder: e6, with path "m", still lands
        // inside it.
        model_folder->set(QStringLiteral("ModelFileName"), QStringLiteral("m.3ds"));
        items->append(model_folder);

        // Both slash kinds separate folders, and leading, trailing or doubled ones add no empty
        // level, so e2, e3 and e4 all mean A, then B. The escaped slash in e7 does not split: it
        // names one folder, "X_Y".
        const QList<ImportedElementData> records = {rec("e1", "трубы"), rec("e2", "A/B"), rec("e3", "A\\B"),
                                                    rec("e4", "/A//B/"), rec("e5", "/"), rec("e6", "m"),
                                                    rec("e7", "X#U+002FY")};
        QList<const ImportedElementData*> ptrs;
        for (const auto& r : records)
            ptrs << &r;
        qsizetype inserted = 0;
        RecordingProgress progress;
        insert_imported_elements(ptrs, body, inserted, &progress);
        const QStringList labels = progress.labels();
        QCOMPARE(inserted, 7);
        // The percentage is cut to a whole number: 1 of 7 is 14.28, shown as 14.
        QCOMPARE(labels.value(0), QStringLiteral("Добавление элементов… 14%  (1/7)"));
        QCOMPARE(labels.value(6), QStringLiteral("Добавление элементов… 100%  (7/7)"));
        QCOMPARE(pipes->find(u"Items")->child(0)->get(u"Caption"), QStringLiteral("e1"));   // case ignored
        // The element named "A" is no folder: a new folder "A" goes beside it, used by all three paths.
        QCOMPARE(items->childCount(), 6);   // + the folder A, e5 at the root, the folder X_Y
        // New entries are appended in record order after the three existing ones: folder A at 3,
        // e5 at 4, folder X_Y at 5.
        const xml::ElementPtr a = items->child(3);
        QCOMPARE(a->attributes().value(0), (xml::Attribute{"Caption", "A"}));
        QCOMPARE(attribute_names(a), (QStringList{"Caption", "Guid"}));
        // A random (version 4) UUID in lower case without braces.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(a->get(u"Guid"))
                    .hasMatch());
        const xml::ElementPtr b = a->find(u"Items")->child(0);
        QCOMPARE(b->get(u"Caption"), QStringLiteral("B"));
        // e2 creates the chain A, B; e3 and e4 reuse it, so B holds three elements instead of A
        // being created three times.
        QCOMPARE(b->find(u"Items")->childCount(), 3);
        QCOMPARE(items->child(4)->get(u"Caption"), QStringLiteral("e5"));   // only separators: the root
        QCOMPARE(model_folder->find(u"Items")->child(0)->get(u"Caption"), QStringLiteral("e6"));
        QCOMPARE(items->child(5)->get(u"Caption"), QStringLiteral("X_Y"));

        // A parent without a container gets one for the new folder.
        auto loose = xml::Element::create(QStringLiteral("Body"));
        loose->append(make_item(QStringLiteral("old"), QStringLiteral("old")));
        ImportFolderChains chains;
        const xml::ElementPtr created = chains.find_or_create_folder_path(loose, {QStringLiteral("N")});
        QCOMPARE(child_tags(loose), (QStringList{"Item", "Items"}));
        QCOMPARE(loose->find(u"Items")->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(created->find(u"Items")->attributes(), (QList<xml::Attribute>{{"aType", "0"}}));
        // Asking again for the same path returns the same element, not a second folder with an
        // equal caption.
        QCOMPARE(chains.find_or_create_folder_path(loose, {QStringLiteral("N")}), created);
    }

    void cancel_stops_before_the_next_record() {
        auto body = xml::Element::create(QStringLiteral("Body"));
        QList<ImportedElementData> records;
        for (int i = 0; i < 10; ++i)
            records << rec(QStringLiteral("e%1").arg(i), QString());
        QList<const ImportedElementData*> ptrs;
        for (const auto& r : records)
            ptrs << &r;
        RecordingProgress progress;
        // True at the fourth poll only. Polls come before each record, so three pass and the
        // fourth stops the loop before record index 3; a loop that ignored that one answer would
        // insert all ten.
        progress.stop = [](const RecordingProgress& seen) { return seen.polls == 4; };
        qsizetype inserted = 0;
        insert_imported_elements(ptrs, body, inserted, &progress);
        QCOMPARE(inserted, 3);
        // The last field is the record index. With 3 inserted, indices 0 and 2 are kept and 3 is
        // dropped, so no file is copied for an element that never got in.
        QCOMPARE(files_of_inserted({{"s", "a", false, 0}, {"s", "b", false, 2}, {"s", "c", false, 3}}, inserted).size(), 2);
        // The file count shows only when the flag is true and the count is above zero; otherwise
        // the report is the first line alone.
        QCOMPARE(import_report_text(3, false, 5), QStringLiteral("Добавлено элементов: 3"));
        QCOMPARE(import_report_text(3, true, 0), QStringLiteral("Добавлено элементов: 3"));
        QCOMPARE(import_report_text(2, true, 4),
                 QStringLiteral("Добавлено элементов: 2\n\nФайлов для добавления в архив: 4\n⚠️ Сохраните библиотеку "
                                "(Ctrl+S), чтобы записать файлы моделей в архив."));
    }
};

QTEST_GUILESS_MAIN(TestImportElementBuild)
#include "test_import_element_build.moc"
