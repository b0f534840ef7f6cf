// A model step on an archive library whose staged file went with the model folder and cannot be
// made again: every save names it as not written while it is not, the archive keeps its old model,
// and the step stays queued until a save can write it.
#include "files/editor_temp_folder.h"
#include "library/zip_reader.h"
#include "main_window/element_tree_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/file_bytes.h"
#include "support/isolated_user_dirs.h"
#include "support/three_ds_builder.h"
#include "support/widgets/modal_driver.h"
#include "support/zip_fixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kolmo;
using namespace kolmo::test;

namespace {

QByteArray library_xml() {
    return QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n<Stg><Body Caption=\"L\"><Items aType=\"0\">"
                             "<Item Guid=\"f1\" Caption=\"Папка\"><Items aType=\"0\"><Item Guid=\"e1\" Caption=\"Шкаф\" "
                             "Content=\"m.3ds\" /></Items></Item></Items></Body></Stg>\r\n");
}

const QByteArray OLD_MODEL = three_ds::model_file(three_ds::triangle_object("old"));
const QByteArray NEW_MODEL = three_ds::model_file(three_ds::triangle_object("new"));

// The archive entry's bytes; empty when it is not there.
QByteArray read_zip_entry(const QString& libx, const QString& name) {
    auto reader = zip::ZipReader::open(libx);
    if (!reader)
        return {};
    for (qsizetype i = 0; i < (*reader)->entries().size(); ++i)
        if ((*reader)->entries()[i].name == name)
            return (*reader)->read(i).value_or(QByteArray());
    return {};
}

} // namespace

class LostStagedModelTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;
    QTemporaryDir tmp;

private slots:
    void cleanupTestCase() { _cleanup_model_temp_dir(); }

    void a_step_not_written_is_named_at_every_save_until_written() {
        const QString libx = tmp.filePath("lib.libx");
        QVERIFY(write_zip(libx, {utf8_entry("lib.xml", library_xml()), utf8_entry("Content/m.3ds", OLD_MODEL)}));
        const QString picked = tmp.filePath("picked/new.3ds");
        QVERIFY(write_file(picked, NEW_MODEL));
        XMLParamEditor win;
        win._load_xml_path(libx);
        win.model_group()->set_open_model_prompt([&](const QString&, const QString&) { return picked; });
        QTreeWidgetItem* row = win.tree_panel().guid_to_itemwidget().value("e1");
        QCOMPARE(boxes_shown_by([&] { win.model_group()->_replace_element_model(row, false); }).value(0).title,
                 QStringLiteral("Модель заменена"));
        const PendingArchiveFiles step = win.workspace().pending_libx_files();
        QCOMPARE(step.size(), 1);

        // The model folder taken by a cleaner, and no temporary folder the editor may make another in.
        const QByteArray own_temp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", own_temp); });
        const QString unusable = tmp.filePath("open to all");
        QVERIFY(QDir().mkpath(unusable) && ::chmod(QFile::encodeName(unusable).constData(), 0777) == 0);
        qputenv("TMPDIR", QFile::encodeName(unusable));
        _cleanup_model_temp_dir();

        const QString not_written = QStringLiteral("Сохранено в ") + libx +
                                    "\n\nНе записаны в архив, изменения ждут следующего сохранения: 1\n\n"
                                    "• Content/m.3ds: временная копия не создана заново: ";
        for (int round = 1; round <= 2; ++round) {
            const QList<ShownBox> boxes = boxes_shown_by([&] { win.save_xml(); });
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].title, QStringLiteral("Сохранено не полностью"));
            QVERIFY2(boxes[0].text.startsWith(not_written), qPrintable(boxes[0].text));
            QVERIFY2(!boxes[0].text.contains(QStringLiteral("без модели")), qPrintable(boxes[0].text));
            QCOMPARE(read_zip_entry(libx, "Content/m.3ds"), OLD_MODEL);
            QCOMPARE(win.workspace().pending_libx_files(), step);
            QVERIFY(win.workspace().has_unsaved_library_changes());
        }

        // A temporary folder the editor may use again: the next save writes the step.
        qputenv("TMPDIR", own_temp);
        QCOMPARE(boxes_shown_by([&] { win.save_xml(); }),
                 (QList<ShownBox>{{QStringLiteral("Успех"), QStringLiteral("Сохранено в ") + libx}}));
        QCOMPARE(read_zip_entry(libx, "Content/m.3ds"), NEW_MODEL);
        QVERIFY(win.workspace().pending_libx_files().isEmpty());
    }
};

QTEST_MAIN(LostStagedModelTest)
#include "test_lost_staged_model.moc"
