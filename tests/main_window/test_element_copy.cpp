// Element copy on the real window: the tree menu's "Копировать" entry, the progress window's
// values, the report, the copy buffer's life and the refusals.
#include "main_window/copy_progress_window.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/hostile_files.h"
#include "support/isolated_user_dirs.h"
#include "support/stdout_capture.h"
#include "support/widgets/menu_entries.h"
#include "support/widgets/message_box_answers.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Elements A and B at the top, folder F with six elements (two of them in a sub-folder), a blank
// caption, an element with a model file beside the library and a type, and an empty folder.
const char* LIBRARY = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Lib"><Items aType="0">
<Item Guid="a" Caption="A" Content="a.3ds" Type="0"/>
<Item Guid="f" Caption="F"><Items aType="0">
  <Item Guid="f1" Caption="f1" Content="x.3ds"/><Item Guid="f2" Caption="f2" Content="x.3ds"/>
  <Item Guid="f3" Caption="f3" Content="x.3ds"/><Item Guid="f4" Caption="f4" Content="y.3ds"/>
  <Item Guid="sub" Caption="sub"><Items aType="0">
    <Item Guid="s1" Caption="s1" Content="x.3ds"/><Item Guid="s2" Caption="s2" ModelFileName="x.3ds"/>
  </Items></Item>
</Items></Item>
<Item Guid="b" Caption="B" Content="b.3ds"/>
<Item Guid="blank" Caption="  " Content="b.3ds"/>
<Item Guid="empty" Caption="Пустая"/>
</Items></Body>
<StgContext><types><Item title="T"/></types></StgContext></Stg>)";

// One sample taken by the progress observer. The defaulted equality lets a whole QList<Progress>
// be compared in one check, so a missing, extra or reordered step fails too.
struct Progress {
    QString label;
    int value;
    int maximum;
    bool operator==(const Progress&) const = default;
};

// QCOMPARE finds this overload by argument lookup and prints a mismatching sample as "label
// value/maximum". QTest frees the returned buffer, so it has to come from QTest::toString.
char* toString(const Progress& p) {
    return QTest::toString(QStringLiteral("%1 %2/%3").arg(p.label).arg(p.value).arg(p.maximum));
}

} // namespace

// There is no per-test init slot: each test calls load() first, which gives it a new window and an
// empty sample list. The temporary directory is shared by all tests, so a file one of them leaves
// there is seen by the next.
class ElementCopyTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;
    std::unique_ptr<XMLParamEditor> win;
    QList<Progress> seen_progress;

    // Gives null for a GUID the tree does not hold. The library's own row has no GUID in the
    // fixture, so callers write "lib" and take the first top-level row instead.
    QTreeWidgetItem* row(const QString& guid) { return win->tree_panel().guid_to_itemwidget().value(guid); }

    xml::ElementPtr elem(const QString& guid) { return win->workspace().guid_to_element().value(guid); }

    void load() {
        const QString path = tmp.filePath(QStringLiteral("lib.xml"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(LIBRARY);
        f.close();
        // Only a.3ds is put on disk. The other model names in the library point to absent files,
        // which is why the reports below count one model file however many elements are copied.
        QFile model(tmp.filePath(QStringLiteral("a.3ds")));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write("model-a");
        model.close();
        win = std::make_unique<XMLParamEditor>();
        win->resize(1200, 900);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        answer_boxes([&] { win->_load_xml_path(path); });
        QCOMPARE(win->workspace().sources().size(), 1);
        // The menu helper clicks at a row's visual rectangle, which is empty while a parent is
        // collapsed.
        win->tree_panel().tree_elems()->expandAll();
        seen_progress.clear();
        // The checks run inside the callback because the window exists only while the copy is
        // going on. A failed check returns before the append, so its sample is missing from the
        // list as well.
        win->set_copy_progress_observer([this](const CopyProgressWindow& w) {
            QVERIFY(w.isVisible());
            QCOMPARE(w.windowTitle(), QStringLiteral("В процессе"));
            QVERIFY(w.isModal() || w.windowModality() == Qt::WindowModal);
            QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
            seen_progress.append({w.label_text(), w.value(), w.maximum()});
        });
    }

    // Runs the tree copy on the rows in the order given and returns the message boxes it showed.
    // The progress samples go to seen_progress, which is not cleared here.
    QList<SeenBox> copy_rows(const QStringList& guids) {
        QList<QTreeWidgetItem*> rows;
        for (const QString& g : guids)
            rows.append(g == u"lib" ? win->tree_panel().tree_elems()->topLevelItem(0) : row(g));
        StdoutCapture quiet;
        return answer_boxes([&] { win->_copy_tree_items(rows); });
    }

    // Opens the real tree menu on the clicked row with the rows selected; returns the captions and
    // the copy entry's place after the separator that follows "Удалить".
    QStringList menu_for(const QStringList& selected, const QString& clicked, const QString& choose = QString()) {
        // Tests open the menu several times on one window, and setSelected adds to what is already
        // selected.
        win->tree_panel().tree_elems()->clearSelection();
        for (const QString& g : selected)
            (g == u"lib" ? win->tree_panel().tree_elems()->topLevelItem(0) : row(g))->setSelected(true);
        QTreeWidgetItem* target = clicked == u"lib" ? win->tree_panel().tree_elems()->topLevelItem(0) : row(clicked);
        QStringList captions;
        // Stands in for the menu's blocking exec: it reads the captions while the menu is alive,
        // then returns the chosen action, or null as if the menu were dismissed. It captures this
        // call's locals by reference, so it is good for this call only and is installed anew each
        // time.
        win->set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                captions << (a->isSeparator() ? QStringLiteral("---") : a->text());
            return choose.isEmpty() ? nullptr : action_named(menu, choose);
        });
        StdoutCapture quiet;
        answer_boxes([&] { win->_on_main_tree_context_menu(win->tree_panel().tree_elems()->visualItemRect(target).center()); });
        return captions;
    }

private slots:
    // The user directories must be redirected before the first window is built, and QtTest runs
    // this slot ahead of all tests.
    void initTestCase() {
        dirs.apply_to_current_process();
        QVERIFY(tmp.isValid());
    }

    void menu_entry_condition_and_caption() {
        load();
        QStringList m = menu_for({"a"}, "a");
        const qsizetype del = m.indexOf(QStringLiteral("Удалить"));
        QVERIFY(del >= 0);
        QCOMPARE(m.mid(del + 1, 2), (QStringList{"---", "Копировать"}));
        m = menu_for({"a", "f", "b"}, "b");
        QVERIFY(m.contains(QStringLiteral("Копировать (3)")));
        // On a list, contains() matches whole captions only. Joining the captions makes it a
        // substring search, so a numbered form such as "Копировать (2)" would be caught too.
        QVERIFY(!menu_for({"a", "lib"}, "a").join(u'|').contains(QStringLiteral("Копировать")));
        QVERIFY(!menu_for({"lib"}, "lib").join(u'|').contains(QStringLiteral("Копировать")));
        // Choosing it copies the selection's topmost rows: f1 lies below the selected F.
        QVERIFY(!win->_copy_buffer());
        // Two rows are selected, yet the caption has no number: the count is taken after rows
        // below another selected row are dropped, leaving F alone.
        QVERIFY(menu_for({"f", "f1"}, "f").contains(QStringLiteral("Копировать")));
        menu_for({"f", "f1"}, "f", QStringLiteral("Копировать"));
        QVERIFY(win->_copy_buffer());
        QCOMPARE(win->_copy_buffer()->entries.size(), 1);
        QCOMPARE(win->_copy_buffer()->entries[0].item_type, QStringLiteral("folder"));
    }

    // Progress follows elements: A (1), F (6), B (1) of 8.
    void tree_progress_and_report() {
        load();
        const QList<SeenBox> boxes = copy_rows({"a", "f", "b"});
        // F counts f1 to f4, s1 and s2; the sub-folder itself adds nothing. Percentages are cut,
        // not rounded: 1/8 is 12.5 and shows 12, 7/8 is 87.5 and shows 87.
        QCOMPARE(seen_progress, (QList<Progress>{{"Копирование элементов… 12%", 1, 8},
                                                 {"Копирование элементов… 87%", 7, 8},
                                                 {"Копирование элементов… 100%", 8, 8}}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Скопировано"));
        // The 3 here counts the copied rows, not the 8 elements that the progress counts.
        QCOMPARE(boxes[0].text, QStringLiteral("Скопировано элементов: 3, 1 файл(ов) модели, 1 KRVT тип(ов)\n\n"
                                               "Теперь выберите целевую папку или библиотеку и нажмите «Вставить»."));
        QCOMPARE(boxes[0].text_format, Qt::PlainText);
        const auto buffer = win->_copy_buffer();
        QCOMPARE(buffer->entries.size(), 3);
        QCOMPARE(buffer->all_content_files, (CopiedFiles{{QStringLiteral("a.3ds"), QByteArray("model-a")}}));
        // Unsaved edits travel with the copy; the copy is detached from the library.
        QVERIFY(buffer->entries[0].xml_element != elem("a"));
        QCOMPARE(buffer->entries[0].xml_element->get(u"Guid"), QStringLiteral("a"));
    }

    void single_rows_data() {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Progress>>("progress");
        QTest::newRow("element") << "b" << "Скопировано: B" << QList<Progress>{{"Копирование элементов… 100%", 1, 1}};
        QTest::newRow("blank caption") << "blank" << "Скопировано: (без имени)"
                                       << QList<Progress>{{"Копирование элементов… 100%", 1, 1}};
        // An empty folder has no elements to count, but the maximum is still 1, so the window
        // shows 0/1 and 0%.
        QTest::newRow("empty folder") << "empty" << "Скопировано: Пустая"
                                      << QList<Progress>{{"Копирование элементов… 0%", 0, 1}};
    }
    void single_rows() {
        QFETCH(QString, guid);
        QFETCH(QString, text);
        QFETCH(QList<Progress>, progress);
        load();
        const QList<SeenBox> boxes = copy_rows({guid});
        QCOMPARE(boxes.size(), 1);
        // Only the first line is fixed here; what follows the blank line is left to the tests that
        // compare the whole text.
        QVERIFY2(boxes[0].text.startsWith(text + QStringLiteral("\n\n")), qPrintable(boxes[0].text));
        QCOMPARE(seen_progress, progress);
    }

    void filtered_progress_skips_null() {
        load();
        QList<SeenBox> boxes;
        {
            StdoutCapture quiet;
            boxes = answer_boxes([&] { win->_copy_filtered_elements({elem("a"), nullptr, elem("b")}); });
        }
        // The null entry counts in the total but gives no sample of its own: A is 1 of 3, or 33%,
        // and B is already 3 of 3. The report counts only the 2 that were copied.
        QCOMPARE(seen_progress, (QList<Progress>{{"Копирование элементов… 33%", 1, 3},
                                                 {"Копирование элементов… 100%", 3, 3}}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Скопировано элементов: 2, 1 файл(ов) модели, 1 KRVT тип(ов)\n\n"
                                               "Теперь выберите целевую папку или библиотеку в дереве элементов и "
                                               "нажмите «Вставить» (Ctrl+V)."));
        // B is at index 1, so the skipped null leaves no gap among the entries.
        QCOMPARE(win->_copy_buffer()->entries[1].item_type, QStringLiteral("item"));
    }

    // Nothing copyable: the warning, and the earlier buffer stays; empty input does nothing.
    void refusals_keep_the_buffer() {
        load();
        copy_rows({"b"});
        // Holding the pointer keeps this buffer alive, so the comparisons below test for the same
        // object and not for equal content.
        const auto earlier = win->_copy_buffer();
        QVERIFY(earlier);
        // Copying B has left a sample; without this the emptiness check after the refusal would
        // fail.
        seen_progress.clear();
        QList<SeenBox> boxes = copy_rows({"lib"});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].text, QStringLiteral("Не удалось скопировать выбранные элементы"));
        QVERIFY(seen_progress.isEmpty());
        QCOMPARE(win->_copy_buffer(), earlier);

        // This element belongs to no library, so the search for its body fails. It has no caption
        // either, hence the "(без имени)" in the logged line.
        const xml::ElementPtr loose = xml::Element::create(QStringLiteral("Item"));
        StdoutCapture out;
        boxes = answer_boxes([&] { win->_copy_filtered_elements({loose}); });
        QVERIFY(out.finish().contains(QStringLiteral("[Copy] ОШИБКА: body не найден для '(без имени)'")));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Не удалось скопировать выбранные элементы"));
        QCOMPARE(win->_copy_buffer(), earlier);

        // Both entry points run under one capture, so a box from either of them would fail the
        // check.
        boxes = answer_boxes([&] {
            win->_copy_tree_items({});
            win->_copy_filtered_elements({});
        });
        QVERIFY(boxes.isEmpty());
        QCOMPARE(win->_copy_buffer(), earlier);
    }

    // A failure during the copy closes the progress window, keeps the buffer and is shown.
    void failure_is_reported() {
        load();
        copy_rows({"b"});
        const auto earlier = win->_copy_buffer();
        // Replaces the observer set by load(), so the exception is thrown from within the running
        // copy, after the window has been created.
        win->set_copy_progress_observer([](const CopyProgressWindow&) { throw std::runtime_error("сбой копирования"); });
        const QList<SeenBox> boxes = copy_rows({"a"});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QVERIFY(boxes[0].text.contains(QStringLiteral("сбой копирования")));
        QCOMPARE(win->_copy_buffer(), earlier);
        // A window that was merely hidden would still be found as a child, so this asks for it to
        // be destroyed.
        QVERIFY(win->findChildren<CopyProgressWindow*>().isEmpty());
    }

    // One copy is pasteable again and again: a second copy replaces it whole.
    void second_copy_replaces_the_buffer() {
        load();
        copy_rows({"a"});
        const auto first = win->_copy_buffer();
        copy_rows({"b"});
        QVERIFY(win->_copy_buffer() != first);
        QCOMPARE(win->_copy_buffer()->entries.size(), 1);
        // A brought a model file and a type while B brings neither, so empty lists show that
        // nothing was merged from the first copy.
        QVERIFY(win->_copy_buffer()->all_content_files.isEmpty());
        QVERIFY(win->_copy_buffer()->all_krvt_types.isEmpty());
        // The replaced buffer is still readable through the held pointer and was not changed in
        // place.
        QCOMPARE(first->entries[0].xml_element->get(u"Guid"), QStringLiteral("a"));
    }

    // A model over the bound stops the whole copy before it is read: its text, the earlier buffer kept.
    void an_oversized_model_keeps_the_buffer() {
        load();
        copy_rows({"a"});
        const auto earlier = win->_copy_buffer();
        // The file takes the name that B's Content refers to, so B now has a model on disk, unlike
        // in the other tests.
        const QString big = make_hostile_file(QStringLiteral("oversized"), tmp.filePath(QStringLiteral("b.3ds")));
        QVERIFY(!big.isEmpty());
        QList<SeenBox> boxes;
        {
            const Watchdog watchdog("copying an element with an oversized model");
            // A comes first and could be copied by itself; the failure at B must still discard it
            // and leave the earlier buffer.
            boxes = copy_rows({"a", "b"});
        }
        // Removed ahead of the checks, since a failing QCOMPARE returns at once and would leave
        // the file in the shared directory.
        QFile::remove(big);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].text, QStringLiteral("Файл модели слишком велик: ") + big);
        QCOMPARE(boxes[0].text_format, Qt::PlainText);
        QCOMPARE(win->_copy_buffer(), earlier);
        QVERIFY(win->findChildren<CopyProgressWindow*>().isEmpty());
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ElementCopyTest)
#include "test_element_copy.moc"
