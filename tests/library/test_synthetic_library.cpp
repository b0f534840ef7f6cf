/*
 * Generates libraries from a set of options and reads them back with the real reader, once as a
 * .libx archive and once as an XML file in a folder. The same options must give the same text, and
 * another seed a different one. After reading, the elements, their properties and the catalogue
 * entries are counted against the options, so a generator that drifts from its description fails
 * here first.
 */
#include "library/krvt_catalogue.h"
#include "library/library_reader.h"
#include "support/synthetic_library.h"
#include "support/verify_expected.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using namespace kolmo::test;

// The generator feeds other tests and the benchmarks: its libraries must read back as described.
class TestSyntheticLibrary : public QObject {
    Q_OBJECT
private slots:
    void deterministic() {
        SyntheticLibraryOptions o;
        QCOMPARE(synthetic_library_xml(o), synthetic_library_xml(o));
        SyntheticLibraryOptions other = o;
        other.seed = 2;
        QVERIFY(synthetic_library_xml(o) != synthetic_library_xml(other));
    }

    void reads_back_from_both_kinds() {
        QTemporaryDir dir;
        SyntheticLibraryOptions o;
        o.elements = 37;
        o.parameters = 7;
        o.folders = 3;
        o.krvt_types = 6;
        const QString libx = dir.filePath("synthetic.libx");
        const QString xml = dir.filePath("folder/synthetic.xml");
        // The XML library goes into a subfolder, which is created before the writer is called. Its
        // Content folder then lies apart from the archive.
        QVERIFY(QDir(dir.path()).mkpath("folder"));
        QVERIFY(write_synthetic_libx(libx, o));
        QVERIFY(write_synthetic_folder_library(xml, o));
        // The model names are numbered from 0, so 36 belongs to the last of 37 elements.
        QVERIFY(QFile::exists(dir.filePath("folder/Content/") + synthetic_model_name(36)));
        for (const QString& p : {libx, xml}) {
            auto read = _extract_body_with_meta(p);
            KOLMO_VERIFY_OK(read);
            int elements = 0, properties = 0;
            xml::ElementPtr any;
            for (const auto& e : read->body->iter(u"Item")) {
                // Only an Item with a Content value counts as an element. The last one found is
                // kept for the catalogue lookup below.
                if (!e->get(u"Content").isEmpty()) {
                    ++elements;
                    any = e;
                }
            }
            properties = int(read->body->iter(u"Property").size());
            QCOMPARE(elements, 37);
            // Seven parameters for each element: 37 * 7 = 259 in the whole body.
            QCOMPARE(properties, 37 * 7);
            // For an archive this is the name of the document inside it, for a plain library the
            // file's own name.
            QCOMPARE(read->meta->original_xml_name, p == libx ? QStringLiteral("Library.xml") : QStringLiteral("synthetic.xml"));
            // Five of six catalogue entries carry a title; the untitled one keeps its position.
            XmlParentMap parents;
            // One entry is enough: it links the element straight to the body, so the lookup can
            // climb from one to the other.
            parents.insert(any->id(), read->body);
            read->meta->body = read->body;
            const auto types = _collect_krvt_types_for_elem(any, parents, {read->meta});
            QCOMPARE(types.size(), 5);
            QCOMPARE(types[3].position, 4);
        }
    }
};

QTEST_GUILESS_MAIN(TestSyntheticLibrary)
#include "test_synthetic_library.moc"
