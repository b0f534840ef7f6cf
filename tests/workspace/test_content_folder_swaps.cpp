// The writers below a folder library's Content against another user who may write Content and turns
// the folder they write into into a link to a folder of the victim's outside the library: just
// before each step of a write in turn, and again and again by another process. Each writer is a row:
// the element import's documents, the paste's files (its first write, redo and undo) and a model
// step (and its undo).
#include "support/content_swap.h"
#include "support/file_bytes.h"
#include "support/ordinary_user.h"
#include "support/small_tree_library.h"
#include "support/stdout_capture.h"
#include "support/workspace_fixture.h"
#include "tables/import_file_transfer.h"
#include "undo/model_asset_command.h"
#include "undo/paste_asset_writes.h"
#include "undo/paste_elements_command.h"
#include "workspace/library_workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kolmo;
using kolmo::test::read_file;
using kolmo::test::write_file;

#ifdef Q_OS_LINUX
namespace {

// A folder library whose Content another user may write: the folder Content/docs the writer writes
// into (there, with an own file, or missing for the writer to make), and a folder of the victim's
// outside, which a link beside docs leads to, holding the victim's private file. All the victim's,
// the ordinary user the writers run as.
class Scene {
public:
    virtual ~Scene() = default;

    QTemporaryDir temp;
    QString root = temp.path();
    QString content = root + "/lib/Content";
    QString outside = root + "/outside";
    test::FolderSwap swap{content + "/docs", content + "/docs.swap"};
    bool ready = false;

    // The step before the write that the swap may meet (the undo's own write, for an undo); false
    // when it failed.
    virtual bool before() { return true; }
    // The write the swap may meet: empty when done, else why it was refused.
    virtual QString write() = 0;
    // Whether the real folder, under either name, holds what the write left: empty when so.
    virtual QString left(const QString& refusal) const = 0;
    // One more write of a run that goes back and forth; then whether the real folder, held, holds
    // what the writes so far left.
    virtual bool again(int round, const test::HeldLook& real) = 0;

protected:
    bool lay(bool docs_there) {
        return temp.isValid() && write_file(outside + "/private.txt", "the victim's") &&
               (docs_there ? write_file(swap.folder + "/own.3ds", "own") : QDir().mkpath(content));
    }
    bool hand_over() { return swap.prepare(outside) && test::hand_to_ordinary_user(root); }
    // The files of that name below Content, under either name of the real folder, each of the bytes.
    QString found(const QString& name, int count, const QByteArray& bytes) const {
        const QStringList files = test::files_named(content, name);
        if (files.size() != count)
            return QStringLiteral("%1 × %2 in Content, not %3").arg(files.size()).arg(name).arg(count);
        for (const QString& file : files)
            if (read_file(content + "/" + file) != bytes)
                return file + QStringLiteral(" has other bytes");
        return QString();
    }
};

// The element import copies a document into Content/docs.
class ImportScene : public Scene {
public:
    explicit ImportScene(bool docs_there) {
        meta_.path = root + "/lib/library.xml";
        ready = lay(docs_there) && write_file(source_, "doc") && hand_over();
    }

    QString write() override { return import(QStringLiteral("docs/manual.pdf")); }
    QString left(const QString& refusal) const override {
        if (refusal.isEmpty())
            return found(QStringLiteral("manual.pdf"), 1, "doc");
        const QString told = QStringLiteral("Файл «%1/docs/manual.pdf» не изменён: папка «Content/docs» на его пути — "
                                            "ссылка или не папка.")
                                 .arg(content);
        if (refusal != told)
            return QStringLiteral("refused as: ") + refusal;
        return found(QStringLiteral("manual.pdf"), 0, {});
    }
    bool again(int round, const test::HeldLook& real) override {
        const QString name = QStringLiteral("d%1.pdf").arg(round);
        const bool copied = import(QStringLiteral("docs/") + name).isEmpty();
        return real.file(name) == (copied ? std::optional<QByteArray>("doc") : std::nullopt) &&
               real.file(QStringLiteral("own.3ds")) == QByteArray("own");
    }

private:
    QString import(const QString& name) const {
        PendingArchiveFiles pending;
        const QList<tables::FileNotCopied> not_copied = tables::_copy_import_files({{source_, name}}, meta_, pending, {});
        return not_copied.isEmpty() ? QString() : not_copied.first().reason;
    }

    QString source_ = root + "/src/manual.pdf";
    SourceMeta meta_;
};

// The paste's file Content/docs/a.3ds: its first write (into the folder there, or one it makes), its
// redo and its undo; for the undo a copy of the pasted file waits outside, which a followed look
// would take for the pasted one.
class PasteScene : public Scene {
public:
    explicit PasteScene(const QString& step) : step_(step) {
        const bool pasted = step == u"undo";
        ready = lay(step != u"write new") && (!pasted || write_file(outside + "/a.3ds", "model a")) &&
                (!pasted || write_file(swap.folder + "/a.3ds", "model a")) && hand_over();
    }

    QString write() override {
        const bool done = step_.startsWith(u"write") ? _write_paste_assets_to_folder(xml_, assets_).written.size() == 1
                                                     : files_._set_assets_present(step_ == u"redo");
        return done ? QString() : QStringLiteral("refused");
    }
    QString left(const QString& refusal) const override {
        const bool done = refusal.isEmpty();
        const QString pasted = found(QStringLiteral("a.3ds"), step_ == u"undo" ? int(!done) : int(done), "model a");
        return pasted.isEmpty() && step_ != u"write new" ? found(QStringLiteral("own.3ds"), 1, "own") : pasted;
    }
    bool again(int, const test::HeldLook& real) override {
        if (files_._set_assets_present(!present_))
            present_ = !present_;
        return real.file(QStringLiteral("a.3ds")) == (present_ ? std::optional<QByteArray>("model a") : std::nullopt) &&
               real.file(QStringLiteral("own.3ds")) == QByteArray("own");
    }

private:
    QString step_;
    QString xml_ = root + "/lib/lib.xml";
    QList<PasteAsset> assets_{{"Content/docs/a.3ds", "model a"}};
    LibraryWorkspace workspace_;
    PasteElementsCommand files_{&workspace_, {}, {}, {}, assets_, xml_, false, {}, ""};
    bool present_ = true;
};

// A model step that makes Content/docs/m.3ds "two" (over "one", or where none was), or its undo; a
// model of the same name and of the bytes the step expects waits outside where the step would
// otherwise read it and go on.
class ModelScene : public Scene {
public:
    ModelScene(bool there, bool undo) : there_(there), undo_(undo) {
        const std::optional<QByteArray> outside_model =
            undo ? std::optional<QByteArray>("two") : there ? std::optional<QByteArray>("one") : std::nullopt;
        if (!lay(true) || (there && !write_file(swap.folder + "/m.3ds", "one")) ||
            !write_file(root + "/lib/lib.xml", test::small_tree_library_xml()) ||
            (outside_model && !write_file(outside + "/m.3ds", *outside_model)) || !hand_over() ||
            !test::load_library_file(w_, root + "/lib/lib.xml"))
            return;
        const xml::ElementPtr elem = w_.guid_to_element().value(QStringLiteral("e1"));
        elem->set(QStringLiteral("Content"), QStringLiteral("docs/m.3ds"));
        const QString path = w_._resolve_model_path(elem);
        const std::optional<QByteArray> before = QFileInfo(path).isFile() ? std::optional(read_file(path)) : std::nullopt;
        command_ = w_._make_model_asset_command(elem, w_._get_source_meta_for_elem(elem), elem->get(u"Content"), path,
                                                before, QByteArray("two"), QStringLiteral("Покраска модели: x"));
        ready = true;
    }

    bool before() override { return !undo_ || w_.execute_command(command_); }
    QString write() override {
        return (undo_ ? w_.undo() : w_.execute_command(command_)) ? QString() : QStringLiteral("refused");
    }
    QString left(const QString& refusal) const override {
        const bool after = refusal.isEmpty() != undo_;
        QString wrong = found(QStringLiteral("m.3ds"), int(after || there_), after ? "two" : "one");
        if (wrong.isEmpty())
            wrong = found(QStringLiteral("own.3ds"), 1, "own");
        if (wrong.isEmpty() && !test::files_named(content, QStringLiteral("*.kolmo_model_*")).isEmpty())
            wrong = QStringLiteral("a temporary file left");
        return wrong;
    }
    bool again(int, const test::HeldLook& real) override {
        if (after_ ? command_->undo() : command_->execute())
            after_ = !after_;
        return real.file(QStringLiteral("m.3ds")) == (after_ ? QByteArray("two") : QByteArray("one")) &&
               real.file(QStringLiteral("own.3ds")) == QByteArray("own");
    }

private:
    bool there_;
    bool undo_;
    bool after_ = false;
    LibraryWorkspace w_;
    std::shared_ptr<ModelAssetCommand> command_;
};

// The scene of a row, made afresh for each round; null when it could not be laid.
std::unique_ptr<Scene> scene_of(const QString& writer) {
    const auto made = [](auto scene) -> std::unique_ptr<Scene> {
        return scene->ready ? std::move(scene) : nullptr;
    };
    if (writer == u"import")
        return made(std::make_unique<ImportScene>(true));
    if (writer == u"import, the folder made")
        return made(std::make_unique<ImportScene>(false));
    if (writer.startsWith(u"paste, "))
        return made(std::make_unique<PasteScene>(writer.mid(7)));
    if (writer == u"model, replaced")
        return made(std::make_unique<ModelScene>(true, false));
    if (writer == u"model, replaced, undone")
        return made(std::make_unique<ModelScene>(true, true));
    if (writer == u"model, made")
        return made(std::make_unique<ModelScene>(false, false));
    if (writer == u"model, made, undone (removed)")
        return made(std::make_unique<ModelScene>(false, true));
    return nullptr;
}

} // namespace
#endif

class TestContentFolderSwaps : public QObject {
    Q_OBJECT

private slots:
    // The folder turned into a link just before each step of the write in turn: the write is
    // refused (with a text naming the file, where the writer tells one) or done in the real folder,
    // and nothing outside is written or removed. Run as the ordinary user the library belongs to.
    void a_folder_turned_into_a_link_takes_nothing_out_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"import", "import, the folder made", "paste, write", "paste, write new", "paste, redo",
                                   "paste, undo", "model, replaced", "model, replaced, undone", "model, made",
                                   "model, made, undone (removed)"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void a_folder_turned_into_a_link_takes_nothing_out() {
#ifdef Q_OS_LINUX
        QFETCH(QString, writer);
        int refused = 0;
        for (int at = 0;; ++at) {
            const std::unique_ptr<Scene> scene = scene_of(writer);
            QVERIFY(scene);
            const QMap<QString, QString> outside = test::tree_seen(scene->outside);
            const auto run = [&] {
                if (!QFileInfo(scene->content).isDir())
                    return QStringLiteral("unreachable");
                if (!scene->before())
                    return QStringLiteral("not done before");
                QString refusal;
                const int steps = test::with_swap_at_step(at, scene->swap, [&] { refusal = scene->write(); });
                return QString::number(steps) + u'\n' + refusal;
            };
            test::StdoutCapture quiet;
            const std::optional<QString> got = test::as_ordinary_user(run);
            quiet.finish();
            QVERIFY2(got, "the write as an ordinary user did not finish");
            if (*got == u"unreachable")
                QSKIP("the temporary folder lies where others may not pass");
            QVERIFY2(got->contains(u'\n'), qPrintable(*got));
            const QString refusal = got->section(u'\n', 1);
            refused += !refusal.isEmpty();
            QCOMPARE(test::tree_seen(scene->outside), outside);
            const QString wrong = scene->left(refusal);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("swap at step %1: %2").arg(at).arg(wrong)));
            if (at >= got->section(u'\n', 0, 0).toInt())
                break;   // this round's swap came after the last step
        }
        QVERIFY(refused > 0);
#else
        QSKIP("links as POSIX has them");
#endif
    }

    // The same user swaps the folder and the link back and forth for a while as the writer writes
    // (the import document after document, the paste's files and the model step undone and done
    // again): after each write the real folder holds what it says (its own file never lost), and
    // nothing outside is written or removed.
    void a_folder_swapped_again_and_again_takes_nothing_out_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("import") << "import";
        QTest::newRow("paste") << "paste, undo";
        QTest::newRow("model") << "model, replaced";
    }
    void a_folder_swapped_again_and_again_takes_nothing_out() {
#ifdef Q_OS_LINUX
        QFETCH(QString, writer);
        const std::unique_ptr<Scene> scene = scene_of(writer);
        QVERIFY(scene);
        const QMap<QString, QString> outside = test::tree_seen(scene->outside);
        const test::HeldLook real(scene->swap.folder);
        QVERIFY(real.open());
        test::SwappingChild swapper(scene->swap, 2000);
        QVERIFY(swapper.started());
        const auto run = [&] {
            int rounds = 0, wrong = 0;
            for (; swapper.running(); ++rounds)
                wrong += !scene->again(rounds, real);
            return QStringLiteral("%1 rounds, %2 wrong").arg(rounds).arg(wrong);
        };
        test::StdoutCapture quiet;
        const std::optional<QString> got = test::as_ordinary_user(run);
        quiet.finish();
        QVERIFY(swapper.finish() > 0);
        QVERIFY2(got, "the writes as an ordinary user did not finish");
        QVERIFY2(got->endsWith(u" 0 wrong") && !got->startsWith(u"0 "), qPrintable(*got));
        QCOMPARE(test::tree_seen(scene->outside), outside);
        QCOMPARE(test::files_named(scene->content, QStringLiteral("*.kolmo_model_*")), QStringList());
#else
        QSKIP("links as POSIX has them");
#endif
    }
};

QTEST_GUILESS_MAIN(TestContentFolderSwaps)
#include "test_content_folder_swaps.moc"
