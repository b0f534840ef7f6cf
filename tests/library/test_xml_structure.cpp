/*
 * Checks how the items of a library tree are found, placed, moved and told apart from folders, on
 * small trees built in memory. Lib parses a fixed text and sets beside the tree a map from element
 * id to parent and a source record, and the tests look at tree and map together. The map names the
 * folder or Body above an item, while the element's own parent may be an Items container between
 * the two, so a move has to change both. Model references and new guids are tested without Lib.
 */
#include "library/model_reference.h"
#include "library/xml_parse.h"
#include "library/xml_structure.h"

#include <QRegularExpression>
#include <QTest>

using namespace kolmo;
using xml::Element;
using xml::ElementPtr;

namespace {

// A small library: Body > Items > [F1 (folder, Items: [E1, E2]), F2 (folder, direct Items: E3), E4].
struct Lib {
    ElementPtr body, f1, f2, e1, e2, e3, e4;
    // Keyed by element id. The Body has no entry, which is where a walk upwards ends.
    XmlParentMap parents;
    QList<SourceMetaPtr> sources;

    // The path can be chosen so that a test can have two libraries with equal contents but
    // different sources and different Body elements.
    explicit Lib(const QString& path = QStringLiteral("/libs/one/lib.libx")) {
        auto root = xml::parse_xml_bytes(
            "<Stg><Body Caption=\"L\"><Items aType=\"0\">"
            "<Item Caption=\"F1\"><Items><Item Caption=\"E1\" Content=\"1.3ds\"/><Item Caption=\"E2\" Content=\"2.3ds\"/></Items></Item>"
            "<Item Caption=\"F2\"><Item Caption=\"E3\" Content=\"3.3ds\"/></Item>"
            "<Item Caption=\"E4\" Content=\"4.3ds\"/>"
            "</Items></Body></Stg>");
        body = (*root)->find(u"Body");
        auto top = body->find(u"Items");
        f1 = top->child(0);
        f2 = top->child(1);
        e4 = top->child(2);
        e1 = f1->find(u"Items")->child(0);
        e2 = f1->find(u"Items")->child(1);
        // F2 has no Items container, so its first child is the item itself, unlike in F1.
        e3 = f2->child(0);
        // Items containers get no entry: E1 maps to F1, although its parent in the tree is F1's
        // Items.
        for (const auto& [child, parent] : {std::pair{f1, body}, {f2, body}, {e4, body}, {e1, f1}, {e2, f1}, {e3, f2}})
            parents.insert(child->id(), parent);
        auto meta = std::make_shared<SourceMeta>();
        meta->path = path;
        // The record holds the same Body element as the tree. Lookup of a source goes by that
        // identity and not by equal contents.
        meta->body = body;
        sources.append(meta);
    }
    QStringList captions(const ElementPtr& container) const {
        QStringList out;
        for (const auto& c : container->children())
            out << c->get(u"Caption");
        return out;
    }
};

} // namespace

// A test that needs a library builds its own Lib, so moves and edited paths don't carry over to
// the next.
class TestXmlStructure : public QObject {
    Q_OBJECT
private slots:
    void body_and_source_lookup() {
        Lib lib;
        QCOMPARE(_root_body_for_xml(lib.e1, lib.parents), lib.body);
        // The Body is found from itself, without an entry in the map.
        QCOMPARE(_root_body_for_xml(lib.body, lib.parents), lib.body);
        QVERIFY(!_root_body_for_xml(nullptr, lib.parents));
        // The new child is in the tree under E1 but not in the map, and the walk goes by the map,
        // so no Body is found.
        QVERIFY(!_root_body_for_xml(lib.e1->sub("Properties"), lib.parents));
        auto fresh = Element::create("Item");
        // Appending changes the tree alone. The caller has to add the map entry, and until then
        // the new item belongs to no Body.
        _append_child_item_like_existing(lib.f1, fresh);
        QVERIFY(!_root_body_for_xml(fresh, lib.parents));
        QCOMPARE(_get_source_meta_for_elem(lib.e3, lib.parents, lib.sources), lib.sources[0]);
        QCOMPARE(_source_root_for_elem(lib.e3, lib.parents, lib.sources), QStringLiteral("/libs/one"));
        // An equal copy of the Body is not the library's Body.
        auto copy = std::make_shared<SourceMeta>(*lib.sources[0]);
        copy->body = lib.body->deepCopy();
        QVERIFY(!_get_source_meta_for_elem(lib.e1, lib.parents, {copy}));
        // Three edges of taking the folder from a path: an empty path and a bare file name both
        // give an empty root, while a file directly under / gives / itself and not an empty text.
        lib.sources[0]->path.clear();
        QCOMPARE(_source_root_for_elem(lib.e3, lib.parents, lib.sources), QString());
        lib.sources[0]->path = "lib.libx";
        QCOMPARE(_source_root_for_elem(lib.e3, lib.parents, lib.sources), QString());
        lib.sources[0]->path = "/lib.libx";
        QCOMPARE(_source_root_for_elem(lib.e3, lib.parents, lib.sources), QStringLiteral("/"));
    }

    void root_body_walk_stops_on_a_loop() {
        Lib lib;
        // F1 now points to E1, which points back to F1. Starting at E2 the walk goes to F1, E1 and
        // F1 again without meeting the Body, so it has to notice the loop and give null.
        lib.parents.insert(lib.f1->id(), lib.e1);   // a stale map that goes round
        QVERIFY(!_root_body_for_xml(lib.e2, lib.parents));
    }

    void child_layout_rules() {
        // Container wins over direct children; direct children get a direct sibling; else a new container.
        auto p = Element::create("Item");
        // Made without aType; the append below fills in 0 on the container it uses.
        auto items = p->sub("Items");
        p->sub("Item");
        p->sub("Item");
        auto c = Element::create("Item");
        _append_child_item_like_existing(p, c);
        QCOMPARE(c->parent(), items);
        QCOMPARE(items->get(u"aType"), QStringLiteral("0"));

        auto direct = Element::create("Item");
        direct->sub("Item");
        auto c2 = Element::create("Item");
        _append_child_item_like_existing(direct, c2);
        QCOMPARE(c2->parent(), direct);
        QCOMPARE(direct->childCount(), 2);

        // Properties is no item, so it doesn't count as a sign of direct children. A new Items is
        // made and comes after it, at index 1.
        auto empty = Element::create("Item");
        empty->sub("Properties");
        auto c3 = Element::create("Item");
        _append_child_item_like_existing(empty, c3);
        QCOMPARE(empty->child(1)->tag(), QStringLiteral("Items"));
        QCOMPARE(empty->child(1)->attributes(), (QList<xml::Attribute>{{"aType", "0"}}));
        QCOMPARE(c3->parent(), empty->child(1));

        auto kept = Element::create("Item");
        kept->sub("Items")->set("aType", "1");
        QCOMPARE(_ensure_items_container(kept)->get(u"aType"), QStringLiteral("1"));
        // An aType that is there but empty is left alone. The fallback "x" would come back if the
        // attribute were missing, so an empty answer shows that it exists.
        auto blank = Element::create("Item");
        blank->sub("Items")->set("aType", "");
        QCOMPARE(_ensure_items_container(blank)->get(u"aType", "x"), QString());
    }

    void remove_child_from_parent() {
        auto p = Element::create("Item");
        // With two containers, removal looks in the first and among the direct children. An item
        // in the second is refused and stays where it is.
        auto first = p->sub("Items");
        auto second = p->sub("Items");
        auto in_second = second->sub("Item");
        auto direct = p->sub("Item");
        QVERIFY(!_remove_child_from_parent(p, in_second));
        QCOMPARE(second->childCount(), 1);
        QVERIFY(_remove_child_from_parent(p, direct));
        QCOMPARE(p->childCount(), 2);
        auto in_first = first->sub("Item");
        QVERIFY(_remove_child_from_parent(p, in_first));
        QCOMPARE(first->childCount(), 0);
        QCOMPARE(p->child(0), first);   // the emptied container stays
    }

    void moves_and_undo_without_rebuild() {
        Lib lib;
        // The map is keyed by id, so a move that made a copy with a new id would leave the map
        // entry behind.
        const quint64 id = lib.e1->id();
        const ElementPtr held = lib.e1;
        QVERIFY(_move_item_xml(lib.e1, lib.f2, lib.parents));
        QCOMPARE(lib.e1->parent(), lib.f2);   // F2 holds its children directly
        QCOMPARE(lib.e1->id(), id);           // the same element, not a copy
        QCOMPARE(held, lib.f2->child(1));
        QCOMPARE(lib.captions(lib.f2), (QStringList{"E3", "E1"}));
        QCOMPARE(lib.parents.value(lib.e1->id()), lib.f2);
        // Undo is the same move the other way. It restores the parent but not the position: F1
        // held E1, E2 and now holds E2, E1.
        QVERIFY(_move_item_xml(lib.e1, lib.f1, lib.parents));   // undo: back as the last child
        QCOMPARE(lib.captions(lib.f1->find(u"Items")), (QStringList{"E2", "E1"}));
        QVERIFY(_move_item_xml(lib.e1, lib.f2, lib.parents));   // redo
        QCOMPARE(lib.e1->parent(), lib.f2);

        // A folder moves with its subtree; its elements still find the same Body.
        QVERIFY(_move_folder_xml(lib.f2, lib.f1, lib.parents));
        // F1 has a container, so the folder goes into it. Only F2's own entry changes; E3 still
        // maps to F2, and its walk now runs E3, F2, F1, Body.
        QCOMPARE(lib.f2->parent(), lib.f1->find(u"Items"));
        QCOMPARE(_root_body_for_xml(lib.e3, lib.parents), lib.body);
        QCOMPARE(lib.parents.value(lib.e3->id()), lib.f2);
    }

    void moved_folder_keeps_target_container_as_is() {
        Lib lib;
        // Unlike the plain append, a move into an existing container doesn't add a missing aType.
        QVERIFY(!lib.f1->find(u"Items")->hasAttribute(u"aType"));
        QVERIFY(_move_folder_xml(lib.f2, lib.f1, lib.parents));
        QVERIFY(!lib.f1->find(u"Items")->hasAttribute(u"aType"));
        // E4 has no item and no Items, only Properties, so the move must create the container, and
        // a new one does get aType 0.
        lib.e4->append(Element::create("Properties"));
        QVERIFY(_move_item_xml(lib.e2, lib.e4, lib.parents));
        QCOMPARE(lib.e4->find(u"Items")->get(u"aType"), QStringLiteral("0"));
    }

    void move_refusals_change_nothing_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"same parent", "other library", "body", "body as folder", "into itself", "into own subtree",
                              "into grandchild", "null target", "no map entry", "stale map"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }

    void move_refusals_change_nothing() {
        QFETCH(QString, kind);
        Lib lib;
        Lib other(QStringLiteral("/libs/two/lib.libx"));
        other.parents.insert(lib.f1->id(), lib.body);
        // One map covers both libraries, so the item and the target are both known. The move to
        // the other library is then refused over their different Bodies and not for want of an
        // entry.
        XmlParentMap parents = lib.parents;
        for (auto it = other.parents.cbegin(); it != other.parents.cend(); ++it)
            parents.insert(it.key(), it.value());
        // S sits below E1, which is below F1. It gives a target two levels inside the folder being
        // moved, which a look at the direct parent alone would miss.
        auto sub = Element::create("Item");
        sub->set("Caption", "S");
        lib.e1->sub("Items")->append(sub);
        parents.insert(sub->id(), lib.e1);
        const XmlParentMap before_map = parents;
        // Lists the elements in tree order with tag, caption and parent id, so a changed order
        // shows as well as a changed parent.
        auto snapshot = [&] {
            QStringList s;
            for (const auto& e : lib.body->iter())
                s << e->tag() + ":" + e->get(u"Caption") + "@" + QString::number(e->parent() ? e->parent()->id() : 0);
            return s;
        };
        const QStringList before = snapshot();
        // Starts as true so that a row whose kind matches no branch fails instead of passing
        // untested.
        bool moved = true;
        if (kind == "same parent") moved = _move_item_xml(lib.e1, lib.f1, parents);
        else if (kind == "other library") moved = _move_item_xml(lib.e1, other.f1, parents);
        else if (kind == "body") moved = _move_item_xml(lib.body, lib.f1, parents);
        else if (kind == "body as folder") moved = _move_folder_xml(lib.body, lib.f1, parents);
        else if (kind == "into itself") moved = _move_folder_xml(lib.f1, lib.f1, parents);
        else if (kind == "into own subtree") moved = _move_folder_xml(lib.f1, lib.e1, parents);
        else if (kind == "into grandchild") moved = _move_folder_xml(lib.f1, sub, parents);
        else if (kind == "null target") moved = _move_folder_xml(lib.f1, nullptr, parents);
        else if (kind == "no map entry") moved = _move_item_xml(Element::create("Item"), lib.f2, parents);
        else if (kind == "stale map") {
            // This case checks for itself and returns early, because detaching E2 has already
            // changed the tree and the earlier snapshot no longer fits. The refused move must also
            // leave E2 detached.
            lib.e2->detach();   // deleted since the last rebuild; the map still names F1
            moved = _move_item_xml(lib.e2, lib.f2, parents);
            QVERIFY(!lib.e2->parent());
            QCOMPARE(parents, before_map);
            QVERIFY(!moved);
            return;
        }
        QVERIFY(!moved);
        QCOMPARE(parents, before_map);
        QCOMPARE(snapshot(), before);
    }

    void model_reference_forms_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("reference");
        // The Content attribute wins over ModelFileName and is given without its outer spaces.
        QTest::newRow("attribute") << QByteArray("<Item Content=\" a.3ds \" ModelFileName=\"b.3ds\"/>") << "a.3ds";
        // A blank attribute counts as none. The text of the Content child is next, trimmed of
        // spaces and line ends, and the first of two such children is used.
        QTest::newRow("blank attribute, child text")
            << QByteArray("<Item Content=\"  \"><Content>\n Content/c.3ds </Content><Content>x</Content></Item>") << "Content/c.3ds";
        // ModelFileName comes last, once there is no Content attribute and the Content child is
        // blank.
        QTest::newRow("model file name") << QByteArray("<Item ModelFileName=\"m.3ds\"><Content> </Content></Item>") << "m.3ds";
        QTest::newRow("folder") << QByteArray("<Item Content=\"\" ModelFileName=\" \"><Items/></Item>") << "";
    }

    void model_reference_forms() {
        QFETCH(QByteArray, item);
        QFETCH(QString, reference);
        auto e = xml::parse_xml_bytes(item);
        QVERIFY(e);
        QCOMPARE(item_model_reference(*e), reference);
        // An item is a folder exactly when its reference is empty, so both functions have to treat
        // blanks alike.
        QCOMPARE(is_folder_item(*e), reference.isEmpty());
    }

    void new_guid_form() {
        // The form of a random UUID, in lower case and without braces: the third group begins with
        // the version, 4, and the fourth with 8, 9, a or b for the variant.
        static const QRegularExpression re(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const QString a = _new_guid();
        QVERIFY2(re.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != _new_guid());
    }
};

QTEST_GUILESS_MAIN(TestXmlStructure)
#include "test_xml_structure.moc"
