#include "dialogs/element_import/import_elements_dialog.h"

#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/stdout_capture.h"
#include "support/widgets/message_box_answers.h"
#include "support/xlsx_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// The dialog's records are reached through state() and mutable_state() only.
template <class D> concept reaches_records_directly = requires(D& d) { d._parsed_elements; };
static_assert(!reaches_records_directly<ImportElementsDialog>);
static_assert(requires(const ImportElementsDialog& d) { d.state()._parsed_elements; });

struct Library {
    SourceMetaPtr meta = std::make_shared<SourceMeta>();
    QList<xml::ElementPtr> items;
    Library() {
        meta->body = xml::Element::create(QStringLiteral("Body"));
        items << make_item(QStringLiteral("E1"), QStringLiteral("Кран"), {{"Г|DN", "50", "DN"}});
        for (const auto& item : items)
            meta->body->append(item);
    }
};

} // namespace

class TestImportElementsDialog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString csv(const char* name, const QByteArray& text) {
        const QString p = dir.filePath(QString::fromUtf8(name));
        return write_file(p, text) ? p : QString();
    }

    // Loads as the browse button does once a file is chosen.
    QList<SeenBox> load(ImportElementsDialog& d, const QString& path) {
        d.mutable_state()._source_dir = dir.path();
        StdoutCapture out;
        return answer_boxes([&] { d._load_file(path); });
    }

private slots:
    void fresh_dialog() {
        Library lib;
        ImportElementsDialog d(nullptr, {lib.meta}, lib.items);
        QCOMPARE(d.windowTitle(), QStringLiteral("Добавление элементов из CSV/XLSX"));
        QCOMPARE(d.state().target_body, lib.meta->body);
        QCOMPARE(d.widgets().file_name_label->text(), QStringLiteral("Файл не выбран"));
        QCOMPARE(d.widgets().dist_combo->currentData().toString(), QStringLiteral("path"));
        QCOMPARE(d.widgets().dup_action_combo->currentData().toString(), QStringLiteral("skip"));
        QVERIFY(d.widgets().target_folder_le->isHidden() && d.widgets().rules_btn->isHidden());
        QVERIFY(d.widgets().conflict_folder_le->isHidden() && d.widgets().extra_folder_le->isHidden());
        QCOMPARE(d.widgets().conflict_folder_le->text(), QStringLiteral("Требуют решения"));
        QVERIFY(!d.widgets().extra_folder_cb->isChecked());
        QVERIFY(!d.widgets().import_btn->isEnabled());
        QCOMPARE(d.widgets().stats_label->text(), QStringLiteral("Загрузите файл для просмотра элементов"));
        QCOMPARE(d.widgets().structure_tree->columnCount(), 3);
        QCOMPARE(d.widgets().props_tree->columnCount(), 4);
        QCOMPARE(d.state()._distribution_mode, QStringLiteral("path"));
        QVERIFY(!d.state()._rules_data);
        QVERIFY(d.state()._parsed_elements.isEmpty());
        QCOMPARE(d.widgets().structure_tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(d.minimumSize(), QSize(900, 600));
    }

    void csv_load_makes_records() {
        Library lib;
        ImportElementsDialog d(nullptr, {lib.meta}, lib.items);
        const QString path = csv("t.CSV", "\xEF\xBB\xBFИмя;Г|DN[[DN]]\nкран;50\nНовый;65\n");
        QVERIFY(load(d, path).isEmpty());
        QCOMPARE(d.state()._parsed_elements.size(), 2);
        QCOMPARE(d.state()._parsed_elements[0].status, QStringLiteral("⚠️ Дубликат (полное совпадение)"));
        QVERIFY(!d.state()._parsed_elements[0].checked);
        QCOMPARE(d.state()._parsed_elements[1].status, QStringLiteral("Новый"));
        QCOMPARE(d.state()._parsed_elements[1].custom_params[0].group, QStringLiteral("Г"));   // no mark in front
    }

    void xlsx_load_reads_the_active_sheet() {
        Library lib;
        ImportElementsDialog d(nullptr, {lib.meta}, lib.items);
        XlsxFixture f;
        f.shared_strings = {QStringLiteral("Имя"), QStringLiteral("Шкаф"), QStringLiteral("Другой")};
        f.sheets = {{QStringLiteral("A"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>"},
                    {QStringLiteral("B"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"}};
        f.active_tab = 1;
        const QString path = dir.filePath(QStringLiteral("t.xlsx"));
        QVERIFY(write_xlsx_fixture(path, f));
        QVERIFY(load(d, path).isEmpty());
        QCOMPARE(d.state()._parsed_elements.size(), 1);
        QCOMPARE(d.state()._parsed_elements[0].name, QStringLiteral("Шкаф"));
    }

    void new_table_resets_mode_and_rules_and_failure_empties() {
        Library lib;
        ImportElementsDialog d(nullptr, {lib.meta}, lib.items);
        QVERIFY(load(d, csv("good.csv", "Имя\nA\nB\n")).isEmpty());
        QCOMPARE(d.state()._parsed_elements.size(), 2);
        d.widgets().dist_combo->setCurrentIndex(2);
        d.mutable_state()._distribution_mode = QStringLiteral("folder");
        d.mutable_state()._rules_data = ImportRules{{{"T", ""}}, 0, QStringLiteral("x")};
        const QString bad = csv("bad.txt", "not a workbook");   // any other ending is read as XLSX
        const QList<SeenBox> boxes = load(d, bad);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("Не удалось загрузить файл:\n")));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes[0].text_format, Qt::PlainText);
        QVERIFY(d.state()._parsed_elements.isEmpty());   // nothing of the previous table survives
        QCOMPARE(d.state()._distribution_mode, QStringLiteral("path"));
        QCOMPARE(d.widgets().dist_combo->currentIndex(), 0);
        QVERIFY(!d.state()._rules_data);
        QCOMPARE(load(d, dir.filePath(QStringLiteral("missing.csv"))).size(), 1);
        QCOMPARE(load(d, csv("empty.csv", "")).size(), 0);   // an empty file: no records, no box
        QVERIFY(d.state()._parsed_elements.isEmpty());
    }
};

QTEST_MAIN(TestImportElementsDialog)
#include "test_import_elements_dialog.moc"
