// Element paste on the real window: "Вставить" in the tree menu, the refusals of the clicked row,
// the boxes and the progress dialog as the user meets them, the pasted rows outlined, undo and redo
// through the Edit menu's steps, and a cancel pressed on the progress dialog.
#include "app/roles.h"
#include "library/zip_reader.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/index_comparison.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/widgets/menu_entries.h"
#include "support/widgets/modal_driver.h"
#include "support/zip_fixture.h"
#include "workspace/element_paste.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

const char* SOURCE = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Src"><Items aType="0">
<Item Guid="a" Caption="A" Content="a.3ds"/>
<Item Guid="f" Caption="F"><Items aType="0"><Item Guid="f1" Caption="f1" Content="a.3ds"/></Items></Item>
</Items></Body></Stg>)";

const char* TARGET = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Tgt"><Items aType="0">
<Item Guid="t" Caption="T" Content="a.3ds"/>
<Item Guid="g" Caption="G"/>
</Items></Body></Stg>)";

struct Seen {
    QString title;
    QString text;
};

} // namespace

class ElementPasteWindowTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;
    QString target_path;
    QStringList labels;

    QTreeWidgetItem* row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }
    QTreeWidgetItem* library_row(int i) { return win->tree_panel().tree_elems()->topLevelItem(i); }
    xml::ElementPtr target_body() { return win->workspace().sources().at(1)->body; }

    void load() {
        QVERIFY(tmp.isValid());
        QDir().mkpath(tmp.filePath("src"));
        QDir().mkpath(tmp.filePath("tgt"));
        const QString source = tmp.filePath("src/Источник.xml");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SOURCE);
        f.close();
        QFile model(tmp.filePath("src/Content/a.3ds"));
        QDir().mkpath(tmp.filePath("src/Content"));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write("model-a");
        model.close();
        target_path = tmp.filePath("tgt/Цель.libx");
        QFile::remove(target_path);
        QVERIFY(write_zip(target_path, {utf8_entry("Library.xml", TARGET), utf8_entry("Content/a.3ds", "old-a")}));
        win = std::make_unique<XMLParamEditor>();
        win->resize(1200, 900);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        StdoutCapture quiet;
        boxes_shown_by([&] { win->_load_xml_path(source); });
        boxes_shown_by([&] { win->_add_library_path(target_path); });
        QCOMPARE(win->workspace().sources().size(), 2);
        win->tree_panel().tree_elems()->expandAll();
        labels.clear();
        win->set_paste_progress_observer([this](QProgressDialog& p) {
            QCOMPARE(p.windowTitle(), QStringLiteral("В процессе"));
            QCOMPARE(p.windowModality(), Qt::WindowModal);
            labels.append(p.labelText() + QLatin1Char(' ') + QString::number(p.value()) + QLatin1Char('/') +
                          QString::number(p.maximum()));
        });
    }

    // Runs action; each message box is recorded and answered by the button captioned as answers
    // gives for its title (none: its default, else its escape button).
    QList<Seen> answering(const std::function<void()>& action, const QHash<QString, QString>& answers = {}) {
        QList<Seen> seen;
        StdoutCapture quiet;
        drive_modals(action, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;   // the progress dialog runs on
            QCOMPARE(box->textFormat(), Qt::PlainText);
            seen.append({box->windowTitle(), box->text()});
            if (answers.value(box->windowTitle()) == QLatin1String("<Esc>")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            QAbstractButton* button = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answers.value(box->windowTitle()))
                    button = b;
            if (!button)
                button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton()) : box->escapeButton();
            if (button)
                button->click();
            else
                QTest::keyClick(box, box->buttons().size() == 1 ? Qt::Key_Return : Qt::Key_Escape);
        });
        return seen;
    }

    QStringList menu_on(const QString& clicked, const QStringList& selected, const QString& choose = {},
                        const QHash<QString, QString>& answers = {}, QList<Seen>* seen = nullptr) {
        win->tree_panel().tree_elems()->clearSelection();
        for (const QString& g : selected)
            row(g)->setSelected(true);
        QTreeWidgetItem* target = clicked == "tgt" ? library_row(1) : clicked == "src" ? library_row(0) : row(clicked);
        QStringList captions;
        win->set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                captions << (a->isSeparator() ? QStringLiteral("---")
                                              : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" [off]")));
            return choose.isEmpty() ? nullptr : action_named(menu, choose);
        });
        const QList<Seen> boxes =
            answering([&] { win->_on_main_tree_context_menu(win->tree_panel().tree_elems()->visualItemRect(target).center()); }, answers);
        if (seen)
            *seen = boxes;
        return captions;
    }

    void copy(const QStringList& guids) {
        QList<QTreeWidgetItem*> rows;
        for (const QString& g : guids)
            rows.append(row(g));
        answering([&] { win->_copy_tree_items(rows); });
        QVERIFY(win->_copy_buffer());
    }

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    void menu_entry_place_and_state() {
        load();
        QStringList m = menu_on("g", {"g"});
        QVERIFY(m.contains("Вставить [off]"));
        QVERIFY(!menu_on("t", {"t"}).join('|').contains("Вставить|"));
        QVERIFY(!menu_on("t", {"t"}).contains("Вставить [off]"));
        copy({"a"});
        QVERIFY(menu_on("tgt", {}).contains("Вставить"));
        // Clicked folder G with element T selected too: after "Копировать (2)", before the parameter paste.
        m = menu_on("g", {"g", "t"});
        const qsizetype paste = m.indexOf("Вставить");
        QVERIFY(paste > 0);
        QCOMPARE(m[paste - 1], QStringLiteral("Копировать (2)"));
        QVERIFY(m[paste + 1].startsWith(QStringLiteral("Вставить параметр")));
    }

    void refusals_of_the_row() {
        load();
        QList<Seen> seen = answering([&] { win->_paste_tree_items(nullptr); });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(seen[0].text, PASTE_BUFFER_ABSENT);
        copy({"a"});
        seen = answering([&] { win->_paste_tree_items(nullptr); });
        QCOMPARE(seen[0].text, PASTE_NO_ROW);
        seen = answering([&] { win->_paste_tree_items(row("t")); });
        QCOMPARE(seen[0].text, PASTE_WRONG_ROW);
        QVERIFY(!win->workspace().undo_manager().can_undo());
    }

    // From the menu into the archive library's row: the question, the GUID box, the progress
    // dialog's steps, the report; the copy is outlined, listed in the history, and undone and redone.
    void paste_from_the_menu_then_undo_and_redo() {
        load();
        copy({"a", "f"});
        QList<Seen> seen;
        menu_on("tgt", {}, "Вставить", {{"GUID", "Нет"}}, &seen);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].title, QStringLiteral("Подтверждение вставки"));
        QCOMPARE(seen[0].text, paste_confirmation_text(2, 2));
        QCOMPARE(seen[1].title, QStringLiteral("GUID"));
        QCOMPARE(seen[2].title, QStringLiteral("Готово"));
        QCOMPARE(seen[2].text, QStringLiteral("Вставлено элементов: 2\nСкопировано файлов моделей: 2\n"
                                              "Переименовано (конфликт имён): 2"));
        // One step per entry in each pass; at its maximum the dialog resets itself, as Qt's do.
        QCOMPARE(labels, (QStringList{"Копирование... 1/4", "Подготовка файлов: A 1/4", "Подготовка файлов: A 2/4",
                                      "Подготовка файлов: F 2/4", "Подготовка файлов: F 3/4", "Вставка: A 3/4",
                                      "Вставка: A -1/4", "Вставка: F -1/4"}));

        // Both copies sit in the target, keep their GUIDs, and their rows carry the new-element flag.
        QTreeWidgetItem* pasted = nullptr;
        for (int i = 0; i < library_row(1)->childCount(); ++i)
            if (library_row(1)->child(i)->text(0) == "A")
                pasted = library_row(1)->child(i);
        QVERIFY(pasted);
        QVERIFY(pasted->data(0, Qt::UserRole + 2).toBool());
        QCOMPARE(tree_row_element(pasted)->get(u"Content"), QStringLiteral("a_1.3ds"));
        auto reader = zip::ZipReader::open(target_path);
        QVERIFY(reader.has_value());
        QCOMPARE((*reader)->entries().size(), 4);   // each entry plans its own name: a_1.3ds, then a_2.3ds
        QCOMPARE((*reader)->entries().last().name, QStringLiteral("Content/a_2.3ds"));
        reader->reset();

        const UndoManager& history = win->workspace().undo_manager();
        QCOMPARE(history.undo_stack().size(), 1);
        QCOMPARE(history.undo_stack().first()->get_description(),
                 QStringLiteral("Вставка 2 элемент(ов): Источник.xml → Цель.libx"));
        // The index kept through the paste answers as a build over the documents would.
        QCOMPARE(test::index_difference_from_a_build(win->workspace()), QString());
        answering([&] { win->undo_action(); });
        QCOMPARE(test::index_difference_from_a_build(win->workspace()), QString());
        QCOMPARE(library_row(1)->childCount(), 2);
        QCOMPARE(target_body()->find(u"Items")->childCount(), 2);
        reader = zip::ZipReader::open(target_path);
        QCOMPARE((*reader)->entries().size(), 2);
        reader->reset();
        answering([&] { win->redo_action(); });
        QCOMPARE(test::index_difference_from_a_build(win->workspace()), QString());
        QCOMPARE(library_row(1)->childCount(), 4);
        QCOMPARE(target_body()->find(u"Items")->childCount(), 4);

        // The buffer stays: a second paste back into the source renews the GUIDs without asking.
        menu_on("src", {}, "Вставить", {}, &seen);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QStringLiteral("Подтверждение вставки"));
        QCOMPARE(seen[1].title, QStringLiteral("Готово"));
        QCOMPARE(history.undo_stack().size(), 2);
    }

    // What the tree and the element index show, in a form that a rebuild of both must give again.
    QStringList shown_state() {
        QStringList rows;
        walk_tree_rows(win->tree_panel().tree_elems(), [&](QTreeWidgetItem* r) {
            QString path;
            for (const QTreeWidgetItem* up = r; up; up = up->parent())
                path.prepend(up->text(0) + QLatin1Char('/'));
            rows << path + QLatin1Char('|') + r->text(1) + (r->data(0, NEW_ELEMENT_ROLE).toBool() ? "|new" : "") +
                        (r->isExpanded() ? "|open" : "");
        });
        QStringList maps;
        for (auto it = win->tree_panel().guid_to_itemwidget().cbegin(); it != win->tree_panel().guid_to_itemwidget().cend(); ++it)
            maps << "row " + it.key() + " " + QString::number(tree_row_element(it.value())->id());
        const LibraryWorkspace& ws = win->workspace();
        for (auto it = ws.guid_to_element().cbegin(); it != ws.guid_to_element().cend(); ++it)
            maps << "guid " + it.key() + " " + QString::number(it.value()->id());
        for (auto it = ws._xml_parent_by_id().cbegin(); it != ws._xml_parent_by_id().cend(); ++it)
            maps << "parent " + QString::number(it.key()) + " " + QString::number(it.value()->id());
        maps.sort();
        QStringList items;
        for (const xml::ElementPtr& e : ws.all_items())
            items << QString::number(e->id());
        return rows + maps + items;
    }

    // The rows and the element index a paste, its undo and its redo leave, new and undone folders
    // and elements alike, are those a rebuild of both gives.
    void paste_undo_and_redo_leave_what_a_rebuild_gives_data() {
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("new_guids");
        QTest::addColumn<QList<bool>>("followed");   // by the paste, the undo, the redo: no rebuild of all rows
        QTest::newRow("element and folder into the library, new GUIDs")
            << QStringList{"a", "f"} << "tgt" << "Да" << QList<bool>{true, true, true};
        QTest::newRow("element into a folder, its GUID kept") << QStringList{"a"} << "g" << "Нет"
                                                             << QList<bool>{true, true, true};
        // Two folders of one GUID, the copy last in tree order, then the original alone.
        QTest::newRow("folder keeping its GUID") << QStringList{"f"} << "tgt" << "Нет" << QList<bool>{true, true, true};
        // The copy of a folder first in tree order: its original stays what its GUID finds.
        QTest::newRow("folder pasted before its original") << QStringList{"g"} << "src" << "Нет"
                                                                << QList<bool>{true, true, true};
    }
    void paste_undo_and_redo_leave_what_a_rebuild_gives() {
        QFETCH(QStringList, copied);
        QFETCH(QString, target);
        QFETCH(QString, new_guids);
        QFETCH(QList<bool>, followed);
        load();
        copy(copied);
        row("g")->setExpanded(true);
        int rebuilds = 0;
        connect(&win->workspace(), &LibraryWorkspace::structure_changed, win.get(), [&] { ++rebuilds; });
        menu_on(target, {}, "Вставить", {{"GUID", new_guids}});
        QCOMPARE(win->workspace().undo_manager().undo_stack().size(), 1);
        const QStringList steps{"paste", "undo", "redo"};
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            if (step == "undo") {
                rebuilds = 0;
                answering([&] { win->undo_action(); });
            } else if (step == "redo") {
                rebuilds = 0;
                answering([&] { win->redo_action(); });
            }
            QCOMPARE(rebuilds == 0, followed[i]);
            const QStringList state = shown_state();
            answering([&] { win->_refresh_tree_and_collect(true); });
            QCOMPARE(shown_state(), state);
            QCOMPARE(test::index_difference_from_a_build(win->workspace()), QString());
        }
    }

    // A quick search typed before the paste goes on filtering the rows the paste brought.
    void quick_search_filters_the_pasted_rows() {
        load();
        copy({"a", "f"});
        win->tree_panel().search_le()->setText("t");
        menu_on("tgt", {}, "Вставить", {{"GUID", "Нет"}});
        QCOMPARE(library_row(1)->childCount(), 4);
        QStringList shown;
        for (int i = 0; i < library_row(1)->childCount(); ++i)
            if (!library_row(1)->child(i)->isHidden())
                shown.append(library_row(1)->child(i)->text(0));
        QCOMPARE(shown, QStringList{"T"});
    }

    // Opening another library keeps the copy buffer and its source record whole, leaves an element
    // of the replaced tree that is still held without its parent, and the buffer pastes into the
    // library just opened.
    void clipboard_and_held_element_across_an_open() {
        load();
        copy({"a", "f"});
        const CopyBuffer* buffer = win->_copy_buffer().get();
        const SourceMetaPtr source = buffer->entries[0].source_meta;
        const xml::ElementPtr held = win->workspace().guid_to_element().value("g");
        QVERIFY(held->parent());
        answering([&] { win->_load_xml_path(target_path); });
        QCOMPARE(win->workspace().sources().size(), 1);
        QCOMPARE(win->_copy_buffer().get(), buffer);
        QCOMPARE(source->body->iter(u"Item").size(), 3);
        QCOMPARE(buffer->entries[1].xml_element->iter(u"Item").size(), 2);
        QVERIFY(!held->parent());
        QCOMPARE(held->get(u"Caption"), QStringLiteral("G"));

        QList<Seen> seen;
        menu_on("src", {}, "Вставить", {{"GUID", "Нет"}}, &seen);   // the first library row: the one opened
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().title, QStringLiteral("Готово"));
        QVERIFY(seen.last().text.startsWith(QStringLiteral("Вставлено элементов: 2")));
        QCOMPARE(win->workspace().sources().first()->body->find(u"Items")->childCount(), 4);
    }

    // Escape on the duplicates box skips the clashing entries.
    void escape_on_duplicates_skips() {
        load();
        copy({"a", "f"});
        target_body()->find(u"Items")->child(0)->set("Guid", "F1");   // clashes with f1 inside folder F
        QList<Seen> seen;
        menu_on("tgt", {}, "Вставить", {{"Найдены дубликаты GUID", "<Esc>"}}, &seen);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[1].title, QStringLiteral("Найдены дубликаты GUID"));
        QCOMPARE(seen[2].text, QStringLiteral("Вставлено: A\nСкопировано файлов моделей: 1\nПереименовано (конфликт имён): 1"));
    }

    // Cancel pressed on the progress dialog while the copies go in: everything is taken back, no
    // step is recorded and no report follows.
    void cancel_on_the_progress_dialog_rolls_back() {
        load();
        copy({"a", "f"});
        win->set_paste_progress_observer([](QProgressDialog& p) {
            if (p.labelText().startsWith(QStringLiteral("Вставка: F")))
                p.cancel();
        });
        QList<Seen> seen;
        menu_on("tgt", {}, "Вставить", {{"GUID", "Нет"}}, &seen);
        QCOMPARE(seen.size(), 2);   // the question and the GUID box only
        QVERIFY(!win->workspace().undo_manager().can_undo());
        QCOMPARE(target_body()->find(u"Items")->childCount(), 2);
        QCOMPARE(library_row(1)->childCount(), 2);
        auto reader = zip::ZipReader::open(target_path);
        QCOMPARE((*reader)->entries().size(), 2);
    }
};

QTEST_MAIN(ElementPasteWindowTest)
#include "test_element_paste_window.moc"
