// The window's verbs whose last box or dialog is met by a change queued inside it: an element
// deleted, or its library closed, while the user looks at the question, then the answer that
// writes. Nothing is written into or made for what left, the report counts it, and the parameter
// index holds what a build over the document gives.
#include "app/constants.h"
#include "dialogs/levels_editor.h"
#include "dialogs/organize_by_param_dialog.h"
#include "dialogs/tree_rows.h"
#include "main_window/xml_param_editor.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_fixture.h"
#include "tables/xlsx_writer.h"
#include "undo/delete_elements_command.h"
#include "undo/properties_xml_codec.h"
#include "workspace/library_workspace.h"

#include <QComboBox>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace kolmo;
using namespace kolmo::test;
using kolmo::xml::ElementPtr;

namespace {

const QString LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="1" Tag="H"/></Properties></Item>
    <Item Guid="e2" Caption="Труба" Content="truba.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="2" Tag="H"/></Properties></Item>
  </Items></Item>
  <Item Guid="f2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)");

enum class Verb { XlsxImport, FolderLayout };
enum class Change { ElementDeleted, LibraryClosed };

struct Window {
    XMLParamEditor w;
    ElementPtr body = body_of(LIB);

    Window() {
        adopt_libraries(w.workspace(), {body}, QStringLiteral("lib.libx"));
        w.workspace().set_filter({{elem("e1"), elem("e2")}});
    }
    LibraryWorkspace& ws() { return w.workspace(); }
    ElementPtr elem(const QString& guid) { return ws().guid_to_element().value(guid); }

    // Returns the node that left.
    ElementPtr apply(Change change, const ElementPtr& element) {
        if (change == Change::LibraryClosed) {
            if (!ws().disconnect_library(body))
                return nullptr;
            return body;
        }
        if (!ws().delete_elements({{element, elem("f1"), body, ROW_KIND_ITEM, element->get(u"Caption")}}))
            return nullptr;
        return element;
    }
};

// Lays e1 and e2 out by H below a new folder "Новая" of f2: "Новая/1" and "Новая/2".
bool set_up_layout(QWidget* modal) {
    auto* layout = qobject_cast<OrganizeByParamDialog*>(modal);
    if (!layout)
        return false;
    layout->widgets().mode_by_param_rb->setChecked(true);
    layout->_add_level();
    QComboBox* combo = layout->level_widgets().value(0).combo;
    if (!combo || combo->findData(QStringLiteral("H")) < 0)
        return false;
    combo->setCurrentIndex(combo->findData(QStringLiteral("H")));
    layout->widgets().create_new_folder_cb->setChecked(true);
    layout->widgets().new_folder_name_le->setText(QStringLiteral("Новая"));
    QTreeWidgetItem* target =
        layout->widgets()
            .target_tree->findItems(QStringLiteral("Трубы"), Qt::MatchContains | Qt::MatchRecursive)
            .value(0);
    if (!target)
        return false;
    layout->widgets().target_tree->setCurrentItem(target);
    return true;
}

QStringList captions(const ElementPtr& folder) {
    QStringList out;
    if (const ElementPtr items = folder ? folder->find(u"Items") : nullptr)
        for (const ElementPtr& child : items->children())
            out.append(child->get(u"Caption"));
    return out;
}

} // namespace

class VerbsAfterQueuedChangesTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void verb_meets_change_queued_in_its_last_box_data() {
        QTest::addColumn<Verb>("verb");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("report");
        const QString left = LEFT_DOCUMENT_LINE;
        QTest::newRow("импорт XLSX × элемент удалён")
            << Verb::XlsxImport << Change::ElementDeleted
            << QString("Изменения применены по 1 элементам.\nСоздано: 0, обновлено: 1, удалено: 0\n" + left + "1");
        QTest::newRow("импорт XLSX × библиотека закрыта")
            << Verb::XlsxImport << Change::LibraryClosed
            << QString("Изменения применены по 0 элементам.\nСоздано: 0, обновлено: 0, удалено: 0\n" + left + "2");
        QTest::newRow("раскладка × элемент удалён")
            << Verb::FolderLayout << Change::ElementDeleted << QString("Перемещено элементов: 1\n" + left + "1");
        QTest::newRow("раскладка × библиотека закрыта")
            << Verb::FolderLayout << Change::LibraryClosed << QString("Перемещено элементов: 0\n" + left + "2");
    }

    // The change goes in while «Подтверждение импорта» or the layout dialog is open, queued just
    // before «Да» or the acceptance.
    void verb_meets_change_queued_in_its_last_box() {
        QFETCH(Verb, verb);
        QFETCH(Change, change);
        QFETCH(QString, report);

        const QString sheet = tmp.filePath(QStringLiteral("параметры.xlsx"));
        {
            tables::XlsxSheetWriter writer(sheet, QStringLiteral("шаблон"));
            writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Высота[[H]]")});
            writer.write_row({QStringLiteral("e1"), QString(), QStringLiteral("10")});
            writer.write_row({QStringLiteral("e2"), QString(), QStringLiteral("20")});
            writer.save();
        }
        Window t;
        const ElementPtr e1 = t.elem("e1");
        const ElementPtr e2 = t.elem("e2");
        // e1 leaves for the import, e2 (whose folder would be "2") for the layout.
        const ElementPtr leaving = verb == Verb::XlsxImport ? e1 : e2;
        const ElementPtr staying = verb == Verb::XlsxImport ? e2 : e1;

        ElementPtr gone;
        QByteArray gone_xml;
        const auto make_change = [&] {
            gone = t.apply(change, leaving);
            if (gone)
                gone_xml = serialize_xml_fragment(*gone);
        };
        QStringList shown;
        QString final_text;
        bool queued = false;
        drive_modals(
            [&] {
                if (verb == Verb::XlsxImport)
                    t.w.import_parameters_from_xlsx();
                else
                    t.w.show_organize_by_param_dialog();
            },
            [&](QWidget* modal) {
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(sheet);
                    static_cast<QDialog*>(files)->accept();
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(modal);
                const bool last_question = box ? box->windowTitle() == u"Подтверждение импорта"
                                               : qobject_cast<OrganizeByParamDialog*>(modal) != nullptr;
                if (last_question) {
                    if (!box && !set_up_layout(modal)) {
                        modal->close();
                        return;
                    }
                    queued = true;
                    QMetaObject::invokeMethod(qApp, make_change, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(
                        qApp,
                        [modal = QPointer<QWidget>(modal), box] {
                            if (!modal)
                                return;
                            if (box)
                                box->button(QMessageBox::Yes)->click();
                            else
                                static_cast<QDialog*>(modal.data())->accept();
                        },
                        Qt::QueuedConnection);
                    return;
                }
                if (!box)
                    return;   // a progress dialog
                shown.append(box->windowTitle());
                if (box->windowTitle() == u"Импорт завершён" || box->windowTitle() == u"Раскладка завершена")
                    final_text = box->text();
                QAbstractButton* no = box->button(QMessageBox::No);
                (no ? no : box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                                : box->buttons().value(0))
                    ->click();
            });
        QVERIFY(queued);
        QVERIFY(gone);

        // Nothing written into what left, nothing made for it.
        QCOMPARE(serialize_xml_fragment(*gone), gone_xml);
        QCOMPARE(final_text, report);
        QCOMPARE(filed_elements_difference_from_a_build(t.ws()), QString());
        for (const ElementPtr& e : t.ws().all_items())
            QVERIFY(t.ws().stands(e));
        if (change == Change::ElementDeleted) {
            if (verb == Verb::XlsxImport) {
                QCOMPARE(properties_of(staying).first()->get(u"Value"), QStringLiteral("20"));
            } else {
                // "Новая" holds "1" alone: no folder "2" for the element that left.
                QCOMPARE(captions(t.elem("f2")), QStringList{QStringLiteral("Новая")});
                const ElementPtr made = t.elem("f2")->find(u"Items")->children().first();
                QCOMPARE(captions(made), QStringList{QStringLiteral("1")});
            }
        } else {
            QVERIFY(t.ws().bodies().isEmpty());
        }
    }
};

QTEST_MAIN(VerbsAfterQueuedChangesTest)
#include "test_verbs_after_queued_changes.moc"
