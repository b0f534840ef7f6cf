// The element paste over real libraries on disk: a folder library copied from with the editor's own
// copy builder, pasted into an archive and into a folder library, read back from disk; the refusals,
// the GUID policy, cancel at each stage, a failed write and undo/redo of the recorded step.
#include "app/error.h"
#include "library/clipboard_entry.h"
#include "library/copy_buffer.h"
#include "library/save_baseline.h"
#include "library/xml_bytes.h"
#include "library/zip_reader.h"
#include "support/file_bytes.h"
#include "support/independent_zip.h"
#include "support/scripted_paste_ui.h"
#include "support/stdout_capture.h"
#include "support/zip_fixture.h"
#include "undo/paste_elements_command.h"
#include "workspace/element_paste.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kolmo;
using kolmo::xml::ElementPtr;
using kolmo::test::ScriptedUi;

namespace {

// The source: element A (model pump.3ds with a related folder, type 1), folder F holding B (model
// b.3ds, no file) and C (model c.3ds), and a blank-captioned element without a model.
const char* SOURCE_XML = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Src" Guid="src-body"><Items aType="0">
<Item Guid="A-1" Caption="A" Content="pump.3ds" Type="1"/>
<Item Guid="f-1" Caption="F"><Items aType="0">
  <Item Guid="b-1" Caption="B" Content="b.3ds" Type="0"/>
  <Item Guid="c-1" Caption="C" ModelFileName="c.3ds"/>
</Items></Item>
<Item Guid="blank-1" Caption="  "/>
</Items>
<StgContext><types aType="0"><Item id="t0" title="Шкаф"/><Item id="t1" title="Насос"/></types></StgContext>
</Body></Stg>)";

// The target: one element whose model is pump.3ds already, a folder "Пустая" without children and a
// folder "Прямая" holding an element directly; one type, "Насос", at position 0.
const char* TARGET_XML = R"(<?xml version="1.0" encoding="utf-8"?>
<Stg><Body Caption="Tgt" Guid="tgt-body"><Items aType="0">
<Item Guid="T-1" Caption="Старый" Content="pump.3ds" Type="0"/>
<Item Guid="e-1" Caption="Пустая"/>
<Item Guid="d-1" Caption="Прямая"><Item Guid="d-2" Caption="Внутри" Content="x.3ds"/></Item>
</Items>
<StgContext><types aType="0"><Item id="n0" title="Насос"/></types></StgContext>
</Body></Stg>)";

const QByteArray PUMP = QByteArray("pump model ").repeated(50);
const QByteArray README = "readme of pump";
const QByteArray C_MODEL = QByteArray("c model ").repeated(20);
const QByteArray OLD_PUMP = "the target's own pump";
const QByteArray COMMENT = "Комментарий цели";

void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

ElementPtr by_guid(const ElementPtr& root, const QString& guid) {
    for (const ElementPtr& item : root->iter(u"Item"))
        if (item->get(u"Guid") == guid)
            return item;
    return nullptr;
}

QStringList entry_names(const QString& archive) {
    QStringList names;
    auto reader = zip::ZipReader::open(archive);
    if (reader)
        for (const zip::EntryInfo& e : (*reader)->entries())
            names.append(e.name);
    return names;
}

QStringList files_under(const QString& folder) {
    QStringList out;
    QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        out.append(f);
    return out;
}

// The real workspace, with a way to fail the insertion part-way.
struct HookedWorkspace : LibraryWorkspace {
    std::function<void()> parent_hook;   // may throw
    void _set_xml_parent(const ElementPtr& element, const ElementPtr& parent) override {
        if (parent_hook)
            parent_hook();
        LibraryWorkspace::_set_xml_parent(element, parent);
    }
};

// A source archive and a target of either kind on disk, both loaded into one workspace.
struct Libraries {
    QTemporaryDir dir;
    HookedWorkspace ws;
    SourceMetaPtr source;
    SourceMetaPtr target;
    QString target_path;

    explicit Libraries(bool target_libx, const char* target_xml = TARGET_XML) {
        // An archive can hold a model and its related folder of the same name; a folder cannot.
        const QString src = dir.filePath("src/Источник.libx");
        QDir().mkpath(dir.filePath("src"));
        test::write_zip(src, {test::utf8_entry("Library.xml", SOURCE_XML), test::utf8_entry("Content/pump.3ds", PUMP),
                              test::utf8_entry("Content/pump.3ds/readme.txt", README),
                              test::utf8_entry("Content/c.3ds", C_MODEL)});
        if (target_libx) {
            target_path = dir.filePath("tgt/Цель.libx");
            QDir().mkpath(dir.filePath("tgt"));
            test::write_zip(target_path,
                            {test::utf8_entry("Library.xml", target_xml), {QByteArray("Content/pump.3ds"), OLD_PUMP, false, false},
                             test::utf8_entry("Content/x.3ds", "x")},
                            COMMENT);
        } else {
            target_path = dir.filePath("tgt/Цель.xml");
            write(target_path, target_xml);
            write(dir.filePath("tgt/Content/pump.3ds"), OLD_PUMP);
        }
        source = LibraryWorkspace::read_library(src).meta;
        target = LibraryWorkspace::read_library(target_path).meta;
        ws.replace_libraries({{source, target}, true, {}}, QStringLiteral("Загружена другая библиотека"));
    }

    // A copy of the source's rows, as the tree's "Копировать" makes it.
    CopyBuffer copy(const QStringList& guids) {
        ClipboardEntryBuilder builder(ws.sources(), ws._xml_parent_by_id(), ws.pending_libx_files());
        CopyBufferMerge merge;
        for (const QString& guid : guids) {
            const ElementPtr elem = by_guid(source->body, guid);
            const bool folder = !elem->hasAttribute(u"Content") && !elem->hasAttribute(u"ModelFileName");
            merge.add(*builder._copy_single_item(elem, folder ? QStringLiteral("folder") : QStringLiteral("item")));
        }
        return merge.take();
    }

    QByteArray target_xml() const { return element_bytes(*target->body); }
};

// The GUID text a paste gives: lower-case version 4, no braces.
const QRegularExpression NEW_GUID("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

} // namespace

class ElementPasteTest : public QObject {
    Q_OBJECT

private slots:
    void refusals_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("empty_buffer");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no element") << "" << false << PASTE_NO_TARGET_ELEMENT;
        QTest::newRow("folder outside any library") << "detached" << false << PASTE_NO_TARGET_LIBRARY;
        QTest::newRow("body of no loaded library") << "other body" << false << PASTE_NO_TARGET_LIBRARY;
        QTest::newRow("empty buffer, non-empty target") << "body" << true << PASTE_BUFFER_EMPTY;
    }
    void refusals() {
        QFETCH(QString, target);
        QFETCH(bool, empty_buffer);
        QFETCH(QString, refusal);
        Libraries libs(true);
        const CopyBuffer buffer = empty_buffer ? CopyBuffer{} : libs.copy({"A-1"});
        ElementPtr elem;
        if (target == "detached")
            elem = by_guid(libs.target->body, "e-1")->deepCopy();
        else if (target == "other body")
            elem = libs.target->body->deepCopy();
        else if (target == "body")
            elem = libs.target->body;
        const QByteArray before = libs.target_xml();
        const QByteArray archive = test::read_file(libs.target_path);
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, elem, ui.ui(libs.ws)).end, PasteEnd::Refused);
        QCOMPARE(ui.log, QStringList{"refuse:" + refusal});
        QCOMPARE(libs.target_xml(), before);
        QCOMPARE(test::read_file(libs.target_path), archive);
        QVERIFY(!libs.ws.undo_manager().can_undo());
    }

    // The first number counts every Item of the target (folders too), the second the elements the
    // buffer brings: A counts 1, folder F its two elements, the blank element 1.
    void confirmation_counts_and_no_ends_the_paste() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1", "blank-1"});
        const QByteArray before = libs.target_xml();
        ScriptedUi ui;
        ui.confirm_answer = false;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Stopped);
        QCOMPARE(ui.log, QStringList{"confirm:В целевой библиотеке уже есть 4 элементов.\nВставить ещё 4 элементов?\n\n"
                                     "Не забудьте сохранить библиотеку после вставки."});
        QCOMPARE(libs.target_xml(), before);
    }

    // Into an archive: the clashing model is renamed with its related folder, the file goes in at
    // once after the old entries, the references and the types follow, and one step is recorded.
    void paste_into_archive_read_back() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        const QStringList old_entries = entry_names(libs.target_path);
        const ElementPtr folder = by_guid(libs.target->body, "e-1");
        ScriptedUi ui;
        test::StdoutCapture out;
        const PasteOutcome outcome = _paste_into(libs.ws, buffer, folder, ui.ui(libs.ws));
        const QStringList lines = out.finish();
        QCOMPARE(outcome.end, PasteEnd::Done);
        QCOMPARE(ui.boxes(), (QStringList{
                                 "confirm:В целевой библиотеке уже есть 4 элементов.\nВставить ещё 3 элементов?\n\n"
                                 "Не забудьте сохранить библиотеку после вставки.",
                                 "guid?", "open:4", "close", "rebuild",
                                 "info:Готово|Вставлено элементов: 2\nСкопировано файлов моделей: 2\n"
                                 "Переименовано (конфликт имён): 1\n"
                                 "Ссылок без физического файла модели: 1 (имена безопасно проиндексированы)\n"
                                 "Скопировано вложенных папок: 1\n"
                                 "Добавлено KRVT типов: 1"}));
        QVERIFY(lines.contains("[Paste] Итого к записи: 2 файлов модели, 1 файлов из папок"));

        // The archive on disk, read by an independent reader.
        const QJsonObject listing = test::python_zip_listing(libs.target_path);
        if (listing.isEmpty())
            QSKIP("python3 is not available");
        QVERIFY(listing["ok"].toBool());
        QCOMPARE(QByteArray::fromHex(listing["comment"].toString().toLatin1()), COMMENT);
        const QJsonArray entries = listing["entries"].toArray();
        QStringList names;
        for (const auto& e : entries)
            names.append(e.toObject()["name"].toString());
        const QStringList added{"Content/pump_1.3ds", "Content/c.3ds", "Content/pump_1.3ds/readme.txt"};
        QCOMPARE(names, old_entries + added);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject e = entries[i].toObject();
            QCOMPARE(e["flags"].toInt() & 0x800, 0x800);   // the old ASCII entry gained the UTF-8 flag
            if (i < old_entries.size())
                continue;
            QCOMPARE(e["flags"].toInt(), 0x800);
            QCOMPARE(e["method"].toInt(), 8);
            QCOMPARE(e["date_time"].toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
        }
        QVERIFY(test::unzip_test_passes(libs.target_path));
        auto reader = zip::ZipReader::open(libs.target_path);
        QVERIFY(reader.has_value());
        QCOMPARE((*reader)->read(1).value(), OLD_PUMP);
        QCOMPARE((*reader)->read(3).value(), PUMP);
        QCOMPARE((*reader)->read(5).value(), README);
        QCOMPARE(libs.target->_disk_signature, _disk_signature(libs.target_path));

        // The copies: under the folder's new Items, GUIDs kept, references and types remapped.
        const ElementPtr items = folder->find(u"Items");
        QVERIFY(items);
        QCOMPARE(items->get(u"aType"), QStringLiteral("0"));
        QCOMPARE(items->childCount(), 2);
        const ElementPtr a = items->child(0);
        QCOMPARE(a->get(u"Guid"), QStringLiteral("A-1"));
        QCOMPARE(a->get(u"Content"), QStringLiteral("pump_1.3ds"));
        QCOMPARE(a->get(u"Type"), QStringLiteral("0"));   // "Насос" is the target's position 0
        const ElementPtr b = by_guid(items->child(1), "b-1");
        QCOMPARE(b->get(u"Type"), QStringLiteral("1"));   // "Шкаф" appended at position 1
        const ElementPtr types = libs.target->body->find(u"StgContext")->find(u"types");
        QCOMPARE(types->childCount(), 2);
        QCOMPARE(types->child(1)->get(u"title"), QStringLiteral("Шкаф"));
        QVERIFY(libs.ws._new_elem_ids().contains(a->id()));
        QVERIFY(libs.ws._new_elem_ids().contains(b->id()));
        QCOMPARE(libs.ws._xml_parent_by_id().value(a->id()), folder);

        // One step, with records appended at the container's length before.
        const UndoManager& history = libs.ws.undo_manager();
        QCOMPARE(history.undo_stack().size(), 1);
        const auto cmd = std::dynamic_pointer_cast<PasteElementsCommand>(history.undo_stack().first());
        QVERIFY(cmd);
        QCOMPARE(cmd->get_description(), QStringLiteral("Вставка 2 элемент(ов): Источник.libx → Цель.libx"));
        QCOMPARE(cmd->item_records().size(), 2);
        QCOMPARE(cmd->item_records()[0].index, std::optional<qsizetype>(0));
        QCOMPARE(cmd->item_records()[1].index, std::optional<qsizetype>(1));
        QCOMPARE(cmd->item_records()[0].container, items);
        QCOMPARE(cmd->type_records().size(), 1);
        QCOMPARE(cmd->assets().size(), 3);

        // Undo takes the files and the elements out again; redo puts them back.
        QVERIFY(libs.ws.undo());
        QCOMPARE(entry_names(libs.target_path), old_entries);
        QCOMPARE(items->childCount(), 0);
        QCOMPARE(types->childCount(), 1);
        QVERIFY(libs.ws.redo());
        QCOMPARE(entry_names(libs.target_path).size(), old_entries.size() + 3);
        QCOMPARE(items->childCount(), 2);
        QCOMPARE(by_guid(libs.target->body, "A-1"), a);
        QCOMPARE(files_under(libs.dir.filePath("tgt")).filter(".tmp").size(), 0);
    }

    // A related folder whose files would all land outside Content is neither announced nor written;
    // the closing box counts what was left out.
    void files_with_unsafe_paths_are_told_in_the_summary() {
        Libraries libs(true);
        CopyBuffer buffer = libs.copy({"A-1"});
        buffer.entries[0].content_folders.append({"evil.3ds", {{"evil.3ds/../../evil.txt", "x"}}});
        const QStringList old_entries = entry_names(libs.target_path);
        ScriptedUi ui;
        test::StdoutCapture out;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Done);
        const QStringList lines = out.finish();
        QCOMPARE(ui.log.last(), QStringLiteral("info:Готово|Вставлено: A\nСкопировано файлов моделей: 1\n"
                                               "Переименовано (конфликт имён): 1\nСкопировано вложенных папок: 1\n"
                                               "Пропущено файлов с недопустимым путём: 1"));
        QVERIFY(lines.contains("[Paste] Пропущен файл с недопустимым путём: Content/evil.3ds/../../evil.txt"));
        QCOMPARE(lines.filter("[Paste] Папка: ").size(), 1);
        QCOMPARE(entry_names(libs.target_path), old_entries + QStringList({"Content/pump_1.3ds", "Content/pump_1.3ds/readme.txt"}));
    }

    // Into a folder library: the files appear under Content, the old model is left alone.
    void paste_into_folder_library_read_back() {
        Libraries libs(false);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Done);
        const QString content = libs.dir.filePath("tgt/Content/");
        QCOMPARE(test::read_file(content + "pump.3ds"), OLD_PUMP);
        QCOMPARE(test::read_file(content + "pump_1.3ds"), PUMP);
        QCOMPARE(test::read_file(content + "c.3ds"), C_MODEL);
        // A folder cannot hold the model file and its related folder under one name: that file fails,
        // is told once, and is not counted.
        const QStringList warnings = ui.log.filter("warning:");
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith("warning:Ошибка|" + PASTE_FILES_FAILED));
        QVERIFY(!ui.log.last().contains("Скопировано вложенных папок"));
        QVERIFY(ui.log.last().contains("Скопировано файлов моделей: 2"));
        // The Body holds Items: the copies go last into it.
        const ElementPtr items = libs.target->body->find(u"Items");
        QCOMPARE(items->childCount(), 5);
        QCOMPARE(items->child(3)->get(u"Content"), QStringLiteral("pump_1.3ds"));

        QVERIFY(libs.ws.undo());
        QVERIFY(!QFile::exists(content + "pump_1.3ds"));
        QVERIFY(!QFile::exists(content + "c.3ds"));
        QCOMPARE(test::read_file(content + "pump.3ds"), OLD_PUMP);
        QCOMPARE(items->childCount(), 3);
        QVERIFY(libs.ws.redo());
        QCOMPARE(test::read_file(content + "pump_1.3ds"), PUMP);
    }

    // A folder library whose Content folder, or a folder in it, is a link leading out of the library
    // refuses the paste before anything changes: nothing is written where the link leads.
    void links_out_of_content_refuse_the_paste_data() {
        QTest::addColumn<QString>("link");   // below tgt/: a link to the folder "elsewhere"
        QTest::newRow("Content itself") << "Content";
        QTest::newRow("a folder in Content") << "Content/pump_1.3ds";   // where A's related folder goes
    }
    void links_out_of_content_refuse_the_paste() {
        QFETCH(QString, link);
        Libraries libs(false);
        const QString elsewhere = libs.dir.filePath("elsewhere");
        const QString at = libs.dir.filePath("tgt/" + link);
        QVERIFY(link == u"Content" ? QDir().rename(at, elsewhere) : QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, at));
        const QStringList outside = files_under(elsewhere);
        const QStringList inside = files_under(libs.dir.filePath("tgt"));
        const QByteArray before = libs.target_xml();
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, libs.copy({"A-1", "f-1"}), libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Refused);
        QCOMPARE(ui.log.filter(QRegularExpression("^(refuse|warning|info):")),
                 QStringList{"refuse:" + PASTE_ASSET_OUTSIDE_CONTENT});
        QCOMPARE(files_under(elsewhere), outside);
        QCOMPARE(files_under(libs.dir.filePath("tgt")), inside);
        QCOMPARE(libs.target_xml(), before);
        QVERIFY(!libs.ws.undo_manager().can_undo());
    }

    // A file that appeared in the folder library after the names were gathered is never written over,
    // and the report counts only what was written.
    void folder_library_never_overwrites() {
        Libraries libs(false);
        const CopyBuffer buffer = libs.copy({"f-1"});
        ScriptedUi ui;
        const QString c = libs.dir.filePath("tgt/Content/c.3ds");
        // The plan looks once at the folder; the file arrives during the plan.
        ui.cancel_when = [&](const QStringList& log) {
            if (log.last().startsWith("label:Подготовка"))
                write(c, "someone else's");
            return false;
        };
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Done);
        QCOMPARE(test::read_file(c), QByteArray("someone else's"));
        QVERIFY(ui.log.last().startsWith("info:Готово|Вставлено: F"));
        QVERIFY(!ui.log.last().contains("Скопировано файлов моделей"));
        const auto cmd = std::dynamic_pointer_cast<PasteElementsCommand>(libs.ws.undo_manager().undo_stack().first());
        QVERIFY(cmd->assets().isEmpty());
        QVERIFY(libs.ws.undo());
        QCOMPARE(test::read_file(c), QByteArray("someone else's"));
    }

    void guid_policy_data() {
        QTest::addColumn<bool>("same_library");
        QTest::addColumn<bool>("clash");
        QTest::addColumn<int>("duplicate_answer");
        QTest::addColumn<QVariant>("guid_answer");   // bool, or invalid for "Отмена"
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("inserted");           // -1: the paste ends
        QTest::addColumn<bool>("renewed");
        QTest::newRow("same library") << true << true << 0 << QVariant() << "" << 2 << true;
        QTest::newRow("other, yes") << false << false << 0 << QVariant(true) << "guid?" << 2 << true;
        QTest::newRow("other, no") << false << false << 0 << QVariant(false) << "guid?" << 2 << false;
        QTest::newRow("other, cancel") << false << false << 0 << QVariant() << "guid?" << -1 << false;
        QTest::newRow("clash, skip") << false << true << int(DuplicateChoice::Skip) << QVariant() << "duplicates" << 1 << false;
        QTest::newRow("clash, new guids") << false << true << int(DuplicateChoice::NewGuids) << QVariant() << "duplicates" << 2 << true;
        QTest::newRow("clash, cancel") << false << true << int(DuplicateChoice::Cancel) << QVariant() << "duplicates" << -1 << false;
    }
    void guid_policy() {
        QFETCH(bool, same_library);
        QFETCH(bool, clash);
        QFETCH(int, duplicate_answer);
        QFETCH(QVariant, guid_answer);
        QFETCH(QString, asked);
        QFETCH(int, inserted);
        QFETCH(bool, renewed);
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        if (clash && !same_library)
            by_guid(libs.target->body, "d-2")->set("Guid", "C-1");   // upper case still clashes with folder F's c-1
        const ElementPtr target = same_library ? libs.source->body : libs.target->body;
        const QByteArray before = element_bytes(*target);
        ScriptedUi ui;
        ui.duplicate_answer = DuplicateChoice(duplicate_answer);
        ui.guid_answer = guid_answer.isValid() ? std::optional<bool>(guid_answer.toBool()) : std::nullopt;
        const PasteOutcome outcome = _paste_into(libs.ws, buffer, target, ui.ui(libs.ws));
        const QStringList dup_boxes = ui.log.filter(QRegularExpression("^duplicates:"));
        QCOMPARE(ui.log.contains("guid?") ? QStringLiteral("guid?") : !dup_boxes.isEmpty() ? QStringLiteral("duplicates") : QString(),
                 asked);
        if (asked == "duplicates")
            QCOMPARE(dup_boxes[0], QStringLiteral("duplicates:В целевой библиотеке уже есть 1 элемент(ов) с такими же GUID.\n"
                                              "Новых элементов (без дубликатов): 1"));
        if (inserted < 0) {
            QCOMPARE(outcome.end, PasteEnd::Stopped);
            QCOMPARE(element_bytes(*target), before);
            return;
        }
        QCOMPARE(outcome.items_inserted, inserted);
        const auto cmd = std::dynamic_pointer_cast<PasteElementsCommand>(libs.ws.undo_manager().undo_stack().first());
        for (const PasteRecord& record : cmd->item_records())
            for (const ElementPtr& item : record.element->iter(u"Item")) {
                const QString guid = item->get(u"Guid");
                QCOMPARE(NEW_GUID.match(guid).hasMatch(), renewed);
                QVERIFY(renewed || by_guid(libs.source->body, guid));
            }
        if (renewed) {
            QCOMPARE(by_guid(libs.source->body, "A-1")->get(u"Guid"), QStringLiteral("A-1"));   // the source keeps its own
            QCOMPARE(buffer.entries[0].xml_element->get(u"Guid"), QStringLiteral("A-1"));       // so does the clipboard
        }
    }

    void skipping_every_entry_leaves_nothing_to_paste() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1"});
        by_guid(libs.target->body, "T-1")->set("Guid", "a-1");
        const QByteArray before = libs.target_xml();
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Stopped);
        QCOMPARE(ui.boxes().last(), "info:Информация|" + PASTE_NOTHING_LEFT);
        QCOMPARE(libs.target_xml(), before);
    }

    // A cancel before the writes changes nothing; one during the insertion takes everything back
    // through the paste step, and nothing is recorded.
    void cancel_at_each_stage_data() {
        QTest::addColumn<bool>("libx");
        QTest::addColumn<QString>("when");   // the last log line before the cancel is seen
        QTest::addColumn<bool>("written");
        QTest::newRow("archive, before the plan") << true << "open:4" << false;
        QTest::newRow("archive, during the plan") << true << "label:Подготовка файлов: A" << false;
        QTest::newRow("archive, before the insertion") << true << "label:Подготовка файлов: F" << false;
        QTest::newRow("archive, during the insertion") << true << "label:Вставка: A" << true;
        QTest::newRow("archive, after the last entry") << true << "label:Вставка: F" << true;
        QTest::newRow("folder, during the plan") << false << "label:Подготовка файлов: A" << false;
        QTest::newRow("folder, during the insertion") << false << "label:Вставка: A" << true;
    }
    void cancel_at_each_stage() {
        QFETCH(bool, libx);
        QFETCH(QString, when);
        QFETCH(bool, written);
        Libraries libs(libx);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        const QByteArray before = libs.target_xml();
        const QByteArray archive = libx ? test::read_file(libs.target_path) : QByteArray();
        const QStringList old_entries = libx ? entry_names(libs.target_path) : QStringList();
        const QStringList content = files_under(libs.dir.filePath("tgt/Content"));
        ScriptedUi ui;
        // The plan's last label is still the last line at the write stage's poll; "Вставка: F" at the
        // poll after the last entry.
        ui.cancel_when = [&](const QStringList& log) { return log.last() == when; };
        const PasteOutcome outcome = _paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws));
        QCOMPARE(outcome.end, PasteEnd::Cancelled);
        QVERIFY(outcome.rolled_back);
        QCOMPARE(libs.target_xml(), before);
        QVERIFY(!libs.ws.undo_manager().can_undo());
        QCOMPARE(ui.log.filter("info:").size(), 0);
        QCOMPARE(ui.log.filter("warning:Отмена вставки").size(), 0);
        QCOMPARE(ui.log.contains("rebuild"), written);   // a paste that wrote nothing ends at the write stage
        if (libx) {
            if (!written)
                QCOMPARE(test::read_file(libs.target_path), archive);
            QCOMPARE(entry_names(libs.target_path), old_entries);
        }
        QCOMPARE(files_under(libs.dir.filePath("tgt/Content")), content);
        QCOMPARE(files_under(libs.dir.filePath("tgt")).filter(".tmp").size(), 0);
        QVERIFY(libs.ws._new_elem_ids().isEmpty());
    }

    // A pasted file changed before the cancel took effect: the rollback refuses to remove it, says so
    // after the rebuild, and no step is recorded.
    void failed_rollback_is_told() {
        Libraries libs(false);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        ScriptedUi ui;
        ui.cancel_when = [&](const QStringList& log) {
            if (log.last() != "label:Вставка: A")
                return false;
            write(libs.dir.filePath("tgt/Content/c.3ds"), "changed by hand");
            return true;
        };
        const PasteOutcome outcome = _paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws));
        QCOMPARE(outcome.end, PasteEnd::Cancelled);
        QVERIFY(!outcome.rolled_back);
        QCOMPARE(ui.log.mid(ui.log.size() - 2),
                 (QStringList{"rebuild", "warning:Отмена вставки|" + PASTE_ROLLBACK_FAILED}));
        QVERIFY(!libs.ws.undo_manager().can_undo());
        QCOMPARE(test::read_file(libs.dir.filePath("tgt/Content/c.3ds")), QByteArray("changed by hand"));
    }

    // A failure while the copies go in: what was inserted and written is taken back, the message is
    // shown after the rebuild, and nothing is recorded.
    void failure_during_insertion_rolls_back() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1", "f-1"});
        const QByteArray before = libs.target_xml();
        const QStringList old_entries = entry_names(libs.target_path);
        int calls = 0;
        libs.ws.parent_hook = [&] {
            if (++calls == 2)
                throw Error(QStringLiteral("Сбой вставки"));
        };
        ScriptedUi ui;
        const PasteOutcome outcome = _paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws));
        QCOMPARE(outcome.end, PasteEnd::Failed);
        QVERIFY(outcome.rolled_back);
        QCOMPARE(ui.log.mid(ui.log.size() - 3), (QStringList{"close", "rebuild", "warning:Ошибка|Сбой вставки"}));
        QCOMPARE(libs.target_xml(), before);
        QCOMPARE(entry_names(libs.target_path), old_entries);
        QVERIFY(!libs.ws.undo_manager().can_undo());
        QVERIFY(libs.ws._new_elem_ids().isEmpty());
    }

    // The archive vanished after the load: the box names the failure, nothing is left behind, the
    // elements are still pasted without files, and undo touches no file.
    void failed_archive_write_goes_on_without_files() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1"});
        QVERIFY(QFile::remove(libs.target_path));
        QVERIFY(QDir().mkpath(libs.target_path));   // a folder where the archive was
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Done);
        const QStringList warnings = ui.log.filter("warning:");
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith("warning:Ошибка|" + PASTE_FILES_FAILED));
        QCOMPARE(ui.log.last(), QStringLiteral("info:Готово|Вставлено: A\nПереименовано (конфликт имён): 1"));
        QVERIFY(QFileInfo(libs.target_path).isDir());
        QCOMPARE(files_under(libs.dir.filePath("tgt")), QStringList{"Цель.libx"});
        const auto cmd = std::dynamic_pointer_cast<PasteElementsCommand>(libs.ws.undo_manager().undo_stack().first());
        QVERIFY(cmd->assets().isEmpty());
        QVERIFY(libs.ws.undo());
        QVERIFY(!by_guid(libs.target->body, "A-1"));
    }

    // A damaged entry in the target: the rewrite is refused, the target stays byte for byte.
    void damaged_entry_keeps_the_archive() {
        Libraries libs(true);
        const CopyBuffer buffer = libs.copy({"A-1"});
        QByteArray bytes = test::read_file(libs.target_path);
        const qsizetype at = bytes.indexOf(OLD_PUMP);
        QVERIFY(at > 0);
        bytes[at] = 'X';   // stored data no longer matches its CRC
        write(libs.target_path, bytes);
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, libs.target->body, ui.ui(libs.ws)).end, PasteEnd::Done);
        QCOMPARE(ui.log.filter("warning:Ошибка|" + PASTE_FILES_FAILED).size(), 1);
        QCOMPARE(test::read_file(libs.target_path), bytes);
        QCOMPARE(files_under(libs.dir.filePath("tgt")), QStringList{"Цель.libx"});
    }

    // The container is looked at afresh for each copy: a folder holding Items directly takes them
    // directly; the records name the target as container and parent.
    void direct_children_target() {
        Libraries libs(false);
        const CopyBuffer buffer = libs.copy({"A-1", "blank-1"});
        const ElementPtr folder = by_guid(libs.target->body, "d-1");
        ScriptedUi ui;
        QCOMPARE(_paste_into(libs.ws, buffer, folder, ui.ui(libs.ws)).end, PasteEnd::Done);
        QVERIFY(!folder->find(u"Items"));
        QCOMPARE(folder->childCount(), 3);
        const auto cmd = std::dynamic_pointer_cast<PasteElementsCommand>(libs.ws.undo_manager().undo_stack().first());
        QCOMPARE(cmd->item_records()[0].container, folder);
        QCOMPARE(cmd->item_records()[0].parent, folder);
        QCOMPARE(cmd->item_records()[1].index, std::optional<qsizetype>(2));
        QVERIFY(ui.log.contains("label:Вставка: (элемент)"));
    }

    void summary_lines_data() {
        QTest::addColumn<int>("inserted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("unsafe");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "A" << 0 << 0 << "Вставлено элементов: 0";
        QTest::newRow("one blank") << 1 << "  " << 0 << 0 << "Вставлено: (без имени)";
        QTest::newRow("one, missing models") << 1 << " A " << 2 << 0
                                            << "Вставлено: A\nСсылок без физического файла модели: 2 (имена безопасно проиндексированы)";
        QTest::newRow("unsafe paths") << 2 << "A" << 1 << 3
                                      << "Вставлено элементов: 2\nСсылок без физического файла модели: 1 (имена безопасно проиндексированы)\n"
                                         "Пропущено файлов с недопустимым путём: 3";
    }
    void summary_lines() {
        QFETCH(int, inserted);
        QFETCH(QString, caption);
        QFETCH(int, missing);
        QFETCH(int, unsafe);
        QFETCH(QString, text);
        PasteSummary s;
        s.items_inserted = inserted;
        s.first_caption = caption;
        s.missing_models = missing;
        s.files_unsafe = unsafe;
        QCOMPARE(paste_summary_text(s), text);
    }
};

QTEST_GUILESS_MAIN(ElementPasteTest)
#include "test_element_paste.moc"
