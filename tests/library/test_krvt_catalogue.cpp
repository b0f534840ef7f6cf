/*
 * Builds tiny libraries in memory and checks how the catalogue of types inside a StgContext is
 * listed, searched, merged and written back to an element. The per-element functions go from the
 * element through the parent map to its Body, while the all-libraries list works from the source
 * metas alone. A catalogue can sit in the Body or in the meta's own copy, and which of the two is
 * used depends on the operation, so the fixtures fill them separately.
 */
#include "library/krvt_catalogue.h"
#include "library/xml_parse.h"

#include <QTest>

using namespace kolmo;
using xml::ElementPtr;

namespace {

struct Lib {
    ElementPtr body, item;
    SourceMetaPtr meta;
};

// A library whose Body holds one element; `in_body` and `meta_ctx` are StgContext texts or empty.
Lib make_lib(XmlParentMap& parents, const QByteArray& in_body, const QByteArray& meta_ctx) {
    auto root = xml::parse_xml_bytes("<Stg><Body>" + in_body + "<Items><Item Caption=\"E\" Content=\"e.3ds\"/></Items></Body></Stg>");
    Lib lib;
    lib.body = (*root)->find(u"Body");
    lib.item = lib.body->find(u"Items")->child(0);
    // Maps the element straight to the Body, leaving out Items. The per-element functions need
    // this entry: an element missing from the map gets an empty catalogue.
    parents.insert(lib.item->id(), lib.body);
    lib.meta = std::make_shared<SourceMeta>();
    lib.meta->body = lib.body;
    // With an empty text the meta keeps the stg_context of a new SourceMeta, which stands for a
    // library without a second copy of the catalogue.
    if (!meta_ctx.isEmpty())
        lib.meta->stg_context = *xml::parse_xml_bytes(meta_ctx);
    return lib;
}

QByteArray ctx(const QByteArray& entries) { return "<StgContext><types>" + entries + "</types></StgContext>"; }

} // namespace

class TestKrvtCatalogue : public QObject {
    Q_OBJECT
private slots:
    void positions_count_untitled_entries() {
        XmlParentMap parents;
        const QByteArray types = ctx("<Item id=\"a\" title=\"Шкаф\"/><Item id=\"b\"/><note/><Item id=\"c\" title=\"\"/>"
                                     "<Item id=\"d\" title=\"Полка\"/><Item id=\"e\" title=\"Шкаф\"/>");
        Lib lib = make_lib(parents, types, {});
        const QList<SourceMetaPtr> sources{lib.meta};
        // Item a is at 0, untitled b takes 1, the note is no Item and takes nothing, c with its
        // empty title takes 2, so d is at 3 and e at 4. Untitled entries use up a position without
        // being listed.
        QCOMPARE(_collect_krvt_types_for_elem(lib.item, parents, sources),
                 (QList<KrvtType>{{0, "Шкаф", "a"}, {3, "Полка", "d"}, {4, "Шкаф", "e"}}));
        QCOMPARE(_find_krvt_type_index_by_title(lib.item, "Полка", parents, sources), std::optional<int>(3));
        // Two entries carry this title, at 0 and 4, and the first one wins.
        QCOMPARE(_find_krvt_type_index_by_title(lib.item, "Шкаф", parents, sources), std::optional<int>(0));
        QCOMPARE(_find_krvt_type_index_by_title(lib.item, "полка", parents, sources), std::nullopt);
        // Entry c has an empty title, yet a search for an empty title must not land on it.
        QCOMPARE(_find_krvt_type_index_by_title(lib.item, "", parents, sources), std::nullopt);
        // A null element and an element outside the parent map both give an empty list instead of
        // an error.
        QVERIFY(_collect_krvt_types_for_elem(nullptr, parents, sources).isEmpty());
        QVERIFY(_collect_krvt_types_for_elem(xml::Element::create("Item"), parents, sources).isEmpty());
    }

    void candidate_order_differs_between_operations() {
        XmlParentMap parents;
        // The Body's StgContext has no types: the per-element operations see no catalogue, the
        // all-libraries list takes the source meta's copy first.
        Lib a = make_lib(parents, "<StgContext/>", ctx("<Item id=\"1\" title=\"Meta\"/>"));
        // No StgContext in the Body: the per-element operations use the meta copy.
        Lib b = make_lib(parents, {}, ctx("<Item id=\"2\" title=\"B\"/>"));
        // No meta copy: the all-libraries list falls back to the Body's.
        Lib c = make_lib(parents, ctx("<Item id=\"3\" title=\"C\"/>"), {});
        Lib none = make_lib(parents, {}, {});
        const QList<SourceMetaPtr> sources{a.meta, b.meta, c.meta, none.meta};
        QVERIFY(_collect_krvt_types_for_elem(a.item, parents, sources).isEmpty());
        QCOMPARE(_find_krvt_type_index_by_title(a.item, "Meta", parents, sources), std::nullopt);
        QCOMPARE(_collect_krvt_types_for_elem(b.item, parents, sources), (QList<KrvtType>{{0, "B", "2"}}));
        QCOMPARE(_collect_krvt_types_for_elem(c.item, parents, sources), (QList<KrvtType>{{0, "C", "3"}}));
        QVERIFY(_collect_krvt_types_for_elem(none.item, parents, sources).isEmpty());
        // The sources go in as a, b, c and come out ordered by title. These entries have no type
        // attribute, so each gets its position, 0, as text.
        QCOMPARE(_collect_all_krvt_types(sources),
                 (QList<KrvtMergedType>{{"0", "B", "2"}, {"0", "C", "3"}, {"0", "Meta", "1"}}));
    }

    void all_libraries_list_merges_and_sorts_by_code_point() {
        XmlParentMap parents;
        Lib first = make_lib(parents, {}, ctx("<Item id=\"x1\" title=\"я\" type=\"7\"/><Item id=\"x2\" title=\"Ё\"/>"
                                              "<Item id=\"x3\" title=\"b\" type=\"\"/><Item id=\"x4\" title=\"b\"/>"));
        Lib second = make_lib(parents, {}, ctx("<Item id=\"y1\" title=\"ё\"/><Item id=\"y2\" title=\"А\"/>"
                                               "<Item id=\"y3\" title=\"B\"/><Item id=\"y4\" title=\"я\"/>"));
        // By code point B is U+0042, b U+0062, Ё U+0401, А U+0410, я U+044F and ё U+0451. Eight
        // entries become six because b and я each occur twice.
        const auto all = _collect_all_krvt_types({first.meta, second.meta});
        QStringList titles;
        for (const auto& t : all)
            titles << t.title;
        QCOMPARE(titles, (QStringList{"B", "b", "Ё", "А", "я", "ё"}));
        // The earliest library and entry win; an empty `type` stays empty instead of the position.
        QCOMPARE(all[1], (KrvtMergedType{"", "b", "x3"}));
        QCOMPARE(all[4], (KrvtMergedType{"7", "я", "x1"}));
        // Without a type attribute the position counts within the entry's own library: 1 here, not
        // 5 as across both.
        QCOMPARE(all[3], (KrvtMergedType{"1", "А", "y2"}));
    }

    void type_info_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type_num");
        QTest::newRow("by type attribute") << "K5" << true << "t5" << "K5";
        // Position 1 belongs to t5, but a type attribute equal to the text is tried first and
        // gives t5b.
        QTest::newRow("type attribute before position") << "1" << true << "t5b" << "1";
        QTest::newRow("by position") << "0" << true << "t0" << "0";
        QTest::newRow("untitled entry") << "2" << true << "t2" << "2";
        // The text is read as the number 2 to find the entry, while type_num keeps the spelling of
        // the element.
        QTest::newRow("leading zero") << "02" << true << "t2" << "02";
        QTest::newRow("beyond the last") << "9" << false << "" << "";
        QTest::newRow("negative") << "-1" << false << "" << "";
        QTest::newRow("not a number") << "abc" << false << "" << "";
        QTest::newRow("missing") << "" << false << "" << "";
    }

    void type_info() {
        QFETCH(QString, type);
        QFETCH(bool, found);
        QFETCH(QString, id);
        QFETCH(QString, type_num);
        XmlParentMap parents;
        // The positions are t0 at 0, t5 at 1, t2 at 2 and t5b at 3; the type of t5b deliberately
        // equals the position of t5.
        Lib lib = make_lib(parents, ctx("<Item id=\"t0\" title=\"A\"/><Item id=\"t5\" title=\"B\" type=\"K5\"/>"
                                        "<Item id=\"t2\"/><Item id=\"t5b\" title=\"D\" type=\"1\"/>"),
                           {});
        // The empty row means an element with no Type attribute at all.
        if (!type.isEmpty())
            lib.item->set("Type", type);
        const auto info = _get_krvt_type_info(lib.item, parents, {lib.meta});
        QCOMPARE(info.has_value(), found);
        if (found) {
            QCOMPARE(info->id, id);
            QCOMPARE(info->type_num, type_num);
        }
    }

    void write_type() {
        auto e = xml::Element::create("Item");
        e->set("Caption", "c");
        // The result tells whether the element changed; here there was no Type to remove.
        QVERIFY(!write_krvt_type(e, std::nullopt));
        // Zero is a real position and must be written, not taken for a missing type.
        QVERIFY(write_krvt_type(e, 0));
        QCOMPARE(e->get(u"Type"), QStringLiteral("0"));
        QVERIFY(write_krvt_type(e, 12));
        // A new value replaces the old one in place, so the attribute order stays and no second
        // Type appears.
        QCOMPARE(e->attributes(), (QList<xml::Attribute>{{"Caption", "c"}, {"Type", "12"}}));
        QVERIFY(!write_krvt_type(e, 12));
        QVERIFY(write_krvt_type(e, std::nullopt));
        QVERIFY(!e->hasAttribute(u"Type"));
    }
};

QTEST_GUILESS_MAIN(TestKrvtCatalogue)
#include "test_krvt_catalogue.moc"
