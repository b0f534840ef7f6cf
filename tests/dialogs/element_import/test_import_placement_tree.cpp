#include "dialogs/element_import/import_elements_dialog.h"
#include "dialogs/element_import/import_rules_dialog.h"

#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/stdout_capture.h"
#include "support/widgets/message_box_answers.h"
#include "support/widgets/modal_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

xml::ElementPtr folder(const QString& caption, const QList<xml::ElementPtr>& children = {}) {
    auto f = xml::Element::create(QStringLiteral("Item"));
    f->set(QStringLiteral("Caption"), caption);
    auto items = f->sub(QStringLiteral("Items"));
    for (const auto& c : children)
        items->append(c);
    return f;
}

xml::ElementPtr element(const QString& caption) {
    auto e = make_item(QStringLiteral("g-") + caption, caption);
    e->set(QStringLiteral("Content"), caption + QStringLiteral(".3ds"));
    return e;
}

struct Library {
    SourceMetaPtr meta = std::make_shared<SourceMeta>();
    explicit Library(const QList<xml::ElementPtr>& top) {
        meta->body = xml::Element::create(QStringLiteral("Body"));
        auto items = meta->body->sub(QStringLiteral("Items"));
        for (const auto& t : top)
            items->append(t);
    }
};

ImportedElementData rec(const QString& name, const QString& lib_path, bool checked = true) {
    ImportedElementData r;
    r.name = name;
    r.guid = QStringLiteral("guid-") + name;
    r.status = QStringLiteral("Новый");
    r.lib_path = lib_path;
    r.rel_path = lib_path;
    r.checked = checked;
    return r;
}

QTreeWidgetItem* find_row(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

bool has_box(const QTreeWidgetItem* item) { return item->data(0, Qt::CheckStateRole).isValid(); }

} // namespace

class TestImportPlacementTree : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Library A{B, K}, D{E} with one element in B; records e1, e2 in A/B, e3 in a new A/N, e4 at the top.
    struct Example {
        Library lib{{folder("A", {folder("B", {element("old")}), folder("K")}), folder("D", {folder("E")})}};
        ImportElementsDialog d{nullptr, {lib.meta}, {}};
        Example() {
            d.mutable_state()._parsed_elements = {rec("e1", "A/B"), rec("e2", "a\\b", false), rec("e3", "A/N"), rec("e4", "")};
            d._update_structure_tree();
        }
        QTreeWidgetItem* row(const char* text) { return find_row(d.widgets().structure_tree, QString::fromUtf8(text)); }
    };

private slots:
    void worked_check_state_example() {
        Example x;
        QTreeWidgetItem* A = x.row("📁 A");
        QTreeWidgetItem* B = x.row("📁 B");
        QTreeWidgetItem* N = x.row("📁 N (новая)");
        QVERIFY(A && B && N && x.row("📁 K") && x.row("📁 D") && x.row("📁 E"));
        QCOMPARE(B->childCount(), 2);   // "a\b" found the existing B regardless of case
        QCOMPARE(N->parent(), A);
        QCOMPARE(B->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(N->checkState(0), Qt::Checked);
        QCOMPARE(A->checkState(0), Qt::PartiallyChecked);
        QVERIFY(!has_box(x.row("📁 K")) && !has_box(x.row("📁 D")) && !has_box(x.row("📁 E")));
        QTreeWidgetItem* e4 = x.row("📄 e4");
        QCOMPARE(e4->parent(), nullptr);
        QCOMPARE(A->foreground(0).color(), QColor(120, 120, 120));
        QCOMPARE(N->foreground(0).color(), QColor(50, 180, 50));
        QCOMPARE(x.d.widgets().structure_tree->topLevelItemCount(), 3);   // A, D, then e4

        x.row("📄 e2")->setCheckState(0, Qt::Checked);   // the user's tick
        QVERIFY(x.d.state()._parsed_elements[1].checked);
        QCOMPARE(B->checkState(0), Qt::Checked);
        QCOMPARE(A->checkState(0), Qt::Checked);   // K carries no box and does not count
        x.row("📄 e3")->setCheckState(0, Qt::Unchecked);
        QCOMPARE(N->checkState(0), Qt::Unchecked);
        QCOMPARE(A->checkState(0), Qt::PartiallyChecked);

        A->setCheckState(0, Qt::Checked);   // a folder click cascades down
        for (const auto& r : x.d.state()._parsed_elements.mid(0, 3))
            QVERIFY(r.checked);
        QCOMPARE(N->checkState(0), Qt::Checked);
        QVERIFY(!has_box(x.row("📁 K")));
        QVERIFY(x.d.state()._pre_click_selection.isEmpty());
    }

    void selected_rows_tick_together() {
        Example x;
        QTreeWidgetItem* e1 = x.row("📄 e1");
        QTreeWidgetItem* e2 = x.row("📄 e2");
        QTreeWidgetItem* e3 = x.row("📄 e3");
        QTreeWidgetItem* A = x.row("📁 A");
        e1->setSelected(true);
        e3->setSelected(true);
        A->setSelected(true);
        // A press on the viewport records the selection before Qt handles it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(x.d.widgets().structure_tree->viewport(), &press);
        QCOMPARE(x.d.state()._pre_click_selection.size(), 3);
        e1->setCheckState(0, Qt::Unchecked);
        QVERIFY(!x.d.state()._parsed_elements[0].checked && !x.d.state()._parsed_elements[2].checked);
        QCOMPARE(e3->checkState(0), Qt::Unchecked);
        QCOMPARE(x.row("📁 N (новая)")->checkState(0), Qt::Unchecked);
        QCOMPARE(A->checkState(0), Qt::Unchecked);
        QVERIFY(x.d.state()._pre_click_selection.isEmpty());
        // Not in the recorded selection: alone.
        x.d.mutable_state()._pre_click_selection = {e1, e3};
        e2->setCheckState(0, Qt::Checked);
        QVERIFY(x.d.state()._parsed_elements[1].checked && !x.d.state()._parsed_elements[0].checked);
    }

    void ticks_survive_rebuild_and_expansion_is_remembered() {
        Example x;
        QVERIFY(x.row("📁 A")->isExpanded() && x.row("📁 D")->isExpanded());   // first build: all open
        x.row("📄 e1")->setCheckState(0, Qt::Unchecked);
        x.row("📁 A")->setExpanded(false);
        x.d.widgets().dup_action_combo->setCurrentIndex(1);   // a placement refresh
        QVERIFY(!x.d.state()._parsed_elements[0].checked);
        QCOMPARE(x.row("📄 e1")->checkState(0), Qt::Unchecked);
        QVERIFY(!x.row("📁 A")->isExpanded());
        QVERIFY(x.row("📁 B")->isExpanded());   // remembered inside its collapsed parent
        QVERIFY(x.row("📁 D")->isExpanded());
        QVERIFY(x.d.widgets().conflict_folder_le->isVisibleTo(&x.d));
        x.d._select_all();
        QCOMPARE(x.row("📄 e1")->checkState(0), Qt::Checked);
        x.d._deselect_all();
        QCOMPARE(x.row("📄 e4")->checkState(0), Qt::Unchecked);
    }

    void duplicates_colours_and_counts() {
        Library lib{{folder("Old")}};
        ImportElementsDialog d(nullptr, {lib.meta}, {});
        auto full = rec("full", "New/Sub");
        full.is_duplicate = true;
        auto conflict = rec("conf", "Mixed");
        conflict.is_duplicate = conflict.conflict = true;
        auto by_params = rec("par", "Par/Inner");
        by_params.is_duplicate = true;
        by_params.param_duplicate_name = QStringLiteral("X");
        auto full_old = rec("old", "Old");
        full_old.is_duplicate = true;
        d.mutable_state()._parsed_elements = {full, conflict, rec("new", "Mixed"), by_params, full_old};
        for (auto& r : d.mutable_state()._parsed_elements)
            r.distribution_label = r.is_duplicate ? QStringLiteral("Пропускается") : QStringLiteral("По пути");
        d._update_structure_tree();
        QCOMPARE(find_row(d.widgets().structure_tree, "📁 Sub (новая)")->foreground(0).color(), QColor(180, 0, 0));
        QCOMPARE(find_row(d.widgets().structure_tree, "📁 New (новая)")->foreground(0).color(), QColor(180, 0, 0));
        QCOMPARE(find_row(d.widgets().structure_tree, "📁 Mixed (новая)")->foreground(0).color(), QColor(50, 180, 50));
        QCOMPARE(find_row(d.widgets().structure_tree, "📁 Par (новая)")->foreground(0).color(), QColor(140, 60, 180));
        QCOMPARE(find_row(d.widgets().structure_tree, "📁 Old")->foreground(0).color(), QColor(120, 120, 120));
        QTreeWidgetItem* row = find_row(d.widgets().structure_tree, "🔶 conf");
        QCOMPARE(row->foreground(1).color(), QColor(180, 120, 0));
        QCOMPARE(row->text(1), QStringLiteral("Новый"));
        QCOMPARE(row->text(2), QStringLiteral("Пропускается"));
        QCOMPARE(row->foreground(2).color(), QColor(150, 150, 150));
        QCOMPARE(d.widgets().stats_label->text(),
                 QStringLiteral("Всего: 5 | Новых: 1 | Дубликатов: 4 (🔴 полных: 2, 🔶 с отл.: 1, 🟣 по парам.: 1)"));
        QVERIFY(d.widgets().import_btn->isEnabled());

        // Duplicates routed to a folder: the conflict folder row, named and coloured.
        d.widgets().dup_action_combo->setCurrentIndex(1);
        QTreeWidgetItem* conflicts = find_row(d.widgets().structure_tree, "📁 Требуют решения (дубликаты)");
        QVERIFY(conflicts);
        QCOMPARE(conflicts->childCount(), 4);
        QCOMPARE(conflicts->foreground(0).color(), QColor(180, 120, 0));   // kinds are mixed
    }

    void options_visibility_and_debounce() {
        Library lib{{}};
        ImportElementsDialog d(nullptr, {lib.meta}, {});
        QSignalSpy rebuilds(d.widgets().structure_tree->model(), &QAbstractItemModel::modelReset);
        d.widgets().dist_combo->setCurrentIndex(2);   // no table: visibility only
        QVERIFY(!d.widgets().target_folder_le->isHidden() && d.widgets().rules_btn->isHidden() && d.widgets().extra_folder_cb->isHidden());
        d.widgets().target_folder_le->setText(QStringLiteral("x"));
        QVERIFY(!d.state()._debounce_timer->isActive());
        QCOMPARE(rebuilds.count(), 0);
        d.widgets().dist_combo->setCurrentIndex(0);
        d.widgets().extra_folder_cb->setChecked(true);
        QVERIFY(!d.widgets().extra_folder_le->isHidden());
        d.widgets().dist_combo->setCurrentIndex(1);
        QVERIFY(!d.widgets().extra_folder_cb->isChecked() && d.widgets().extra_folder_le->isHidden() && !d.widgets().rules_btn->isHidden());

        d.mutable_state()._parsed_elements = {rec("a", "P")};
        d.widgets().dist_combo->setCurrentIndex(2);
        QCOMPARE(rebuilds.count(), 1);
        for (const char* text : {"N", "Ne", "New", "New/", "New/F"})
            d.widgets().target_folder_le->setText(QString::fromUtf8(text));
        QCOMPARE(rebuilds.count(), 1);
        QVERIFY(d.state()._debounce_timer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(rebuilds.count(), 2, 10000);
        QTest::qWait(500);
        QCOMPARE(rebuilds.count(), 2);   // one refresh for the burst
        QVERIFY(find_row(d.widgets().structure_tree, "📁 F (новая)"));
        QCOMPARE(d.state()._parsed_elements[0].distribution_label, QStringLiteral("В папку"));
    }

    void rules_hand_off() {
        Library lib{{}};
        ImportElementsDialog d(nullptr, {lib.meta}, {});
        QCOMPARE(answer_boxes([&] { d._show_rules_dialog(); }).value(0).text,
                 QStringLiteral("Сначала загрузите файл с элементами"));
        auto r = rec("a", "P");
        r.custom_params = {{QStringLiteral("Г"), {{QStringLiteral("Тип"), QStringLiteral("T"), QStringLiteral("Отвод")}}}};
        d.mutable_state()._parsed_elements = {r};
        d.widgets().dist_combo->setCurrentIndex(1);
        QCOMPARE(d.state()._parsed_elements[0].lib_path, QStringLiteral("P"));   // rules mode without rules: by path
        // Accepted without a level: warned, nothing kept.
        QList<SeenBox> boxes = answer_boxes([&] {
            drive_modals([&] { d._show_rules_dialog(); }, [](QWidget* w) {
                if (auto* rules = qobject_cast<ImportRulesDialog*>(w))
                    rules->accept();
            });
        });
        QCOMPARE(boxes.value(0).text, QStringLiteral("Добавьте хотя бы один уровень распределения"));
        QVERIFY(!d.state()._rules_data);
        // One level on T with a prefix.
        drive_modals([&] { d._show_rules_dialog(); }, [](QWidget* w) {
            if (auto* rules = qobject_cast<ImportRulesDialog*>(w)) {
                rules->_add_level();
                rules->level_widgets()[0].prefix_edit->setText(QStringLiteral("Тип "));
                rules->accept();
            }
        });
        QVERIFY(d.state()._rules_data);
        QCOMPARE(d.state()._distribution_mode, QStringLiteral("rules"));
        QCOMPARE(d.state()._parsed_elements[0].lib_path, QStringLiteral("Тип Отвод"));
        QVERIFY(find_row(d.widgets().structure_tree, "📁 Тип Отвод (новая)"));
        d.widgets().dist_combo->setCurrentIndex(0);
        d.widgets().dist_combo->setCurrentIndex(1);   // kept rules apply again at once
        QCOMPARE(d.state()._parsed_elements[0].distribution_label, QStringLiteral("По правилу"));
    }

    void load_places_at_once_and_failed_load_shows_library_alone() {
        Library lib{{folder("Lib")}};
        ImportElementsDialog d(nullptr, {lib.meta}, {});
        const QString good = dir.filePath(QStringLiteral("t.csv"));
        QVERIFY(write_file(good, "Имя;Путь\nA;X/Y\nB;\n"));
        d.mutable_state()._source_dir = dir.path();
        {
            StdoutCapture out;
            d._load_file(good);
        }
        QVERIFY(find_row(d.widgets().structure_tree, "📁 Y (новая)"));
        QVERIFY(find_row(d.widgets().structure_tree, "📄 B"));
        QVERIFY(d.widgets().import_btn->isEnabled());
        const QList<SeenBox> boxes = answer_boxes([&] { d._load_file(dir.filePath(QStringLiteral("none.xlsx"))); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(d.widgets().structure_tree->topLevelItemCount(), 1);   // the library's folder alone
        QVERIFY(!d.widgets().import_btn->isEnabled());
        QCOMPARE(d.widgets().stats_label->text(), QStringLiteral("Всего: 0 | Новых: 0 | Дубликатов: 0"));
    }
};

QTEST_MAIN(TestImportPlacementTree)
#include "test_import_placement_tree.moc"
