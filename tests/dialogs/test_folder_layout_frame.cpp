// The frame the two folder-layout dialogs share: the preview with its refresh button, the settings
// and the buttons; a failing refresh is reported and leaves the dialog open.
#include "dialogs/element_import/import_rules_dialog.h"
#include "dialogs/folder_layout_frame.h"
#include "dialogs/organize_by_param_dialog.h"
#include "support/isolated_user_dirs.h"
#include "support/item_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/widgets/stub_editor_services.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// The caption is how the button is found, so a change of wording in the frame has to be repeated
// here.
const QString REFRESH = QStringLiteral("🔄 Обновить предпросмотр");

// Returns every match instead of the first, which lets the tests prove that there is exactly one.
QList<QPushButton*> refresh_buttons(const QDialog& dialog) {
    QList<QPushButton*> out;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == REFRESH)
            out << button;
    return out;
}

// An empty text means the dialog has no button box. A box that is found must hold an Ok button,
// because its text is read directly.
QString accept_text(const QDialog& dialog) {
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    return box ? box->button(QDialogButtonBox::Ok)->text() : QString();
}

} // namespace

class FolderLayoutFrameTest : public QObject {
    Q_OBJECT
    IsolatedUserDirs dirs;

private slots:
    void initTestCase() { dirs.apply_to_current_process(); }

    // A refresh that fails shows its error over the dialog; nothing escapes the click, and the next
    // click runs it again.
    void a_failing_refresh_is_reported_in_a_box() {
        QDialog dialog;
        int runs = 0;
        // Building the frame must not run the callback itself: it would throw here, and the count
        // after the first click would no longer be 1.
        const FolderLayoutPreview preview =
            build_folder_layout_frame(dialog, {QStringLiteral("Заголовок"), QStringLiteral("Готово"), {}, {1, 1}}, [&] {
                // Counted before the throw, so failed runs are included.
                ++runs;
                throw std::runtime_error("предпросмотр не построен");
            });
        QVERIFY(preview.tree && preview.stats);
        // Plain text keeps markup characters in the statistics from being rendered as formatting.
        QCOMPARE(preview.stats->textFormat(), Qt::PlainText);
        QCOMPARE(refresh_buttons(dialog).size(), 1);
        // The second click shows that the button still works after a failure: the count goes 1,
        // then 2, with one box each time.
        for (int click = 1; click <= 2; ++click) {
            const QList<ShownBox> boxes = boxes_shown_by([&] { refresh_buttons(dialog).first()->click(); });
            QCOMPARE(boxes, (QList<ShownBox>{{"Ошибка", "предпросмотр не построен"}}));
            QCOMPARE(runs, click);
        }
        QCOMPARE(accept_text(dialog), QStringLiteral("Готово"));
    }

    // Both dialogs are built on the frame: one refresh button, in the preview group beside their
    // preview tree and statistics line, which runs their own preview.
    void both_dialogs_share_the_frame_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("without_levels");
        QTest::newRow("organize") << "organize" << "Разложить" << "Добавьте хотя бы один уровень для раскладки";
        QTest::newRow("import rules") << "import rules" << "Применить" << "Добавьте хотя бы один уровень для распределения";
    }
    void both_dialogs_share_the_frame() {
        QFETCH(QString, dialog);
        QFETCH(QString, accept);
        QFETCH(QString, without_levels);
        // Declared before the dialog pointer, so it is destroyed after the dialog that holds its
        // address.
        StubEditorServices editor;
        const QList<tables::ImportedElementData> records;
        std::unique_ptr<QDialog> shown;
        QTreeWidget* tree = nullptr;
        QLabel* stats = nullptr;
        if (dialog == QLatin1String("organize")) {
            auto organize = std::make_unique<OrganizeByParamDialog>(
                nullptr, QList<xml::ElementPtr>{make_item("a", "a", {{"Труба|SDR", "11", "SDR"}})}, &editor);
            // The widget pointers are taken while the concrete type is known. Moving the
            // unique_ptr hands over ownership but leaves the dialog where it is, so they stay
            // valid.
            tree = organize->widgets().preview_tree;
            stats = organize->widgets().stats_label;
            shown = std::move(organize);
        } else {
            auto rules = std::make_unique<ImportRulesDialog>(nullptr, records);
            tree = rules->widgets().preview_tree;
            stats = rules->widgets().stats_label;
            shown = std::move(rules);
        }
        const QList<QPushButton*> buttons = refresh_buttons(*shown);
        QCOMPARE(buttons.size(), 1);
        // The button's parent identifies the group, and the tree and the statistics line must have
        // that same parent.
        auto* group = qobject_cast<QGroupBox*>(buttons.first()->parentWidget());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("Предпросмотр структуры"));
        QCOMPARE(tree->parentWidget(), group);
        QCOMPARE(stats->parentWidget(), group);
        QCOMPARE(stats->textFormat(), Qt::PlainText);
        QCOMPARE(accept_text(*shown), accept);
        // Cleared first, so the text checked below can only come from the click.
        stats->clear();
        buttons.first()->click();
        // The wording differs between the two dialogs, which shows that the shared button reached
        // this dialog's own preview.
        QCOMPARE(stats->text(), without_levels);
    }
};

QTEST_MAIN(FolderLayoutFrameTest)
#include "test_folder_layout_frame.moc"
