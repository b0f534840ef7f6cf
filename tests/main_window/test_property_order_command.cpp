// "Правка" → "Порядок параметров..." on the real window: the refusal without filtered elements, an
// apply from the menu reaching the XML, the index and the properties panel, and the arrangement kept
// for the next opening, also across a new load.
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "library/xml_parse.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/menu_entries.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Two elements, each with a colour and the sizes W before L.
QByteArray library_xml(const QString& caption) {
    QString items;
    for (const char* guid : {"e1", "e2"})
        items += QStringLiteral(R"(<Item Guid="%1" Caption="%1" Content="m.3ds"><Properties aType="0">
  <Property Name="Размеры|Ширина" Value="w" Tag="W"/>
  <Property Name="Цвет" Value="c" Tag=""/>
  <Property Name="Размеры|Длина" Value="l" Tag="L"/>
</Properties></Item>)")
                     .arg(QString::fromLatin1(guid));
    return QStringLiteral(R"(<Stg><Body Caption="%1"><Items aType="0">%2</Items></Body></Stg>)").arg(caption, items).toUtf8();
}

QString values_of(const xml::ElementPtr& e) {
    QStringList out;
    for (const xml::ElementPtr& p : properties_of(e))
        out << p->get(u"Value");
    return out.join(",");
}

// Tag or XML name of every parameter row, in tree order.
QStringList keys_of(const PropertyOrderDialog& d) {
    QStringList out;
    for (int g = 0; g < d.widgets().tree->topLevelItemCount(); ++g)
        for (int c = 0; c < d.widgets().tree->topLevelItem(g)->childCount(); ++c) {
            const QTreeWidgetItem* row = d.widgets().tree->topLevelItem(g)->child(c);
            out << (row->text(2).isEmpty() ? row->text(3) : row->text(2));
        }
    return out;
}

} // namespace

class PropertyOrderCommandTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    std::unique_ptr<XMLParamEditor> win;

    QAction* entry() const {
        for (QAction* menu : win->menuBar()->actions())
            if (menu->text() == "Правка")
                return action_named(*menu->menu(), "Порядок параметров...");
        return nullptr;
    }
    xml::ElementPtr element(const QString& guid) const { return win->workspace().guid_to_element().value(guid); }
    void load(const QString& caption) {
        auto root = xml::parse_xml_bytes(library_xml(caption));
        QVERIFY(root.has_value());
        adopt_libraries(win->workspace(), {(*root)->find(u"Body")});
        win->_refresh_tree_and_collect(false);
        win->workspace().set_filter({{element("e1"), element("e2")}});
    }
    // Runs the command; `in_dialog` is given the dialog while it is open, which is then closed.
    QList<ShownBox> run(const std::function<void(PropertyOrderDialog&)>& in_dialog) {
        QList<ShownBox> boxes;
        drive_modals([&] { entry()->trigger(); },
                     [&](QWidget* modal) {
                         // The dialog is worked from its own event loop, so that the boxes it opens
                         // reach this handler too.
                         if (auto* dialog = qobject_cast<PropertyOrderDialog*>(modal)) {
                             QTimer::singleShot(0, dialog, [&, dialog] {
                                 in_dialog(*dialog);
                                 dialog->widgets().close_btn->click();
                             });
                         } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                             boxes.append({box->windowTitle(), box->text()});
                             box->done(QMessageBox::Ok);
                         }
                     });
        return boxes;
    }
    // The "Параметр" cells of the properties panel, in panel order.
    QStringList panel_rows() const {
        QStringList out;
        QTreeWidget* panel = win->properties_panel().tree_props();
        for (int g = 0; g < panel->topLevelItemCount(); ++g)
            for (int c = 0; c < panel->topLevelItem(g)->childCount(); ++c)
                out << panel->topLevelItem(g)->child(c)->text(0);
        return out;
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }
    void init() {
        win = std::make_unique<XMLParamEditor>();
        load("Первая");
    }
    void cleanup() { win.reset(); }

    void without_filtered_elements_no_dialog_opens() {
        QVERIFY(entry()->isEnabled());
        win->workspace().set_filter({});
        const QList<ShownBox> boxes = run([](PropertyOrderDialog&) { QFAIL("the dialog must not open"); });
        QCOMPARE(boxes, (QList<ShownBox>{{"Внимание", "Сначала примените фильтр для выбора элементов"}}));
    }

    // The first opening has no template; an apply reorders the XML, refreshes the panel of the
    // selected element and keeps the arrangement, which the next opening starts from, also after
    // another library was loaded.
    void an_apply_is_kept_for_the_next_opening() {
        win->tree_panel().tree_elems()->setCurrentItem(win->tree_panel().guid_to_itemwidget().value("e1"));
        const QStringList panel_before = panel_rows();
        QList<ShownBox> boxes = run([&](PropertyOrderDialog& d) {
            QVERIFY(!d._template.has_value());
            QCOMPARE(d.elements, win->workspace().filtered_elements());
            QCOMPARE(keys_of(d), (QStringList{"L", "W", "Разное|Цвет"}));
            d.widgets().tree->setCurrentItem(d.widgets().tree->topLevelItem(1));
            d.widgets().move_up_btn->click();   // "Разное" first
            QCOMPARE(keys_of(d), (QStringList{"Разное|Цвет", "L", "W"}));
            d.widgets().apply_btn->click();
        });
        QCOMPARE(boxes, (QList<ShownBox>{{"Готово", "Порядок применён к 2 элементам из 2"}}));
        QCOMPARE(values_of(element("e1")), QString("c,l,w"));
        QCOMPARE(values_of(element("e2")), QString("c,l,w"));
        QCOMPARE(panel_before.mid(panel_before.indexOf("Ширина"), 2), (QStringList{"Ширина", "Длина"}));
        QCOMPARE(panel_rows().mid(panel_rows().indexOf("Длина"), 2), (QStringList{"Длина", "Ширина"}));
        const ItemRecord* record = win->workspace().params().item_props.find("e1");
        QVERIFY(record);
        QCOMPARE(record->find("Размеры|Длина")->size(), 1);

        load("Вторая");
        run([&](PropertyOrderDialog& d) {
            QVERIFY(d._template.has_value());
            QCOMPARE(d._template->size(), 2);
            QCOMPARE(d._template->at(0).first, QString("Разное"));
            QCOMPARE(keys_of(d), (QStringList{"Разное|Цвет", "L", "W"}));
        });
    }

    // The apply fills the panel of the selected element once, not also from the change it made.
    void an_apply_fills_the_panel_once() {
        win->tree_panel().tree_elems()->setCurrentItem(win->tree_panel().guid_to_itemwidget().value("e1"));
        QSignalSpy filled(win->properties_panel().tree_props()->model(), &QAbstractItemModel::modelReset);
        run([&](PropertyOrderDialog& d) {
            d.widgets().tree->setCurrentItem(d.widgets().tree->topLevelItem(1));
            d.widgets().move_up_btn->click();
            d.widgets().apply_btn->click();
        });
        QCoreApplication::processEvents();
        QCOMPARE(values_of(element("e1")), QString("c,l,w"));
        QCOMPARE(filled.count(), 1);
    }
};

QTEST_MAIN(PropertyOrderCommandTest)
#include "test_property_order_command.moc"
