/*
 * Runs the workbook writers against real files in temporary folders and judges them by what is
 * left on disk: the raw XML of the sheet, the texts read back, or the files in the target's
 * folder. Slots whose names end in _data fill a table, and the slot of the same name runs once per
 * row of it. Failure tests catch Error, compare its message, then look at the target or its folder
 * for changes or stray files. Two tests fork, so that an abrupt exit or a lowered file size limit
 * strikes a child and not the test process.
 */
#include "app/error.h"
#include "files/file_failure_text.h"
#include "support/file_bytes.h"
#include "support/item_builder.h"
#include "support/link_fixture.h"
#include "support/workbook_writers.h"
#include "support/xlsx_fixture.h"
#include "tables/change_log_workbook.h"
#include "tables/group_report_workbook.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"
#include "tables/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kolmo;
using namespace kolmo::tables;
using namespace kolmo::test;

namespace {

// Hidden entries are included because the writer's temporary files start with a dot. Folders are
// not listed, so a test that makes subfolders sees just the files beside them. The names come
// sorted, which lets callers compare whole lists.
QStringList leftovers(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// An Error from the constructor, from a row or from save() passes straight to the caller, so
// failure tests wrap this one call and need not know which step refused.
void write_sheet(const QString& path, const QList<QStringList>& rows) {
    XlsxSheetWriter w(path, QStringLiteral("Лист"));
    for (const QStringList& r : rows)
        w.write_row(r);
    w.save();
}

} // namespace

// The member folder lives as long as the test object and is shared, so files in it may be
// overwritten from one data row to the next. Tests that check a folder's whole contents make their
// own QTemporaryDir instead.
class TestXlsxWriter : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void sheet_xml_holds_locked_text_cells_frozen_header_and_plain_protection() {
        const QString path = dir.filePath(QStringLiteral("form.xlsx"));
        // Two rows of two cells: a plain header, a text shaped like a formula, a null string and a
        // number-like text with leading zeros. Each has to come out as a locked text cell.
        write_sheet(path, {{QStringLiteral("GUID"), QStringLiteral("=A1+1")}, {QString(), QStringLiteral("0012")}});
        const QString sheet = QString::fromUtf8(xlsx_part(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        const QString styles = QString::fromUtf8(xlsx_part(path, QStringLiteral("xl/styles.xml")));
        // Several checks below ask that something is absent, which an empty part would satisfy, so
        // both parts must be there first.
        QVERIFY(!sheet.isEmpty() && !styles.isEmpty());

        // Cells: strings (inline or shared) or valueless; never a number, formula or other type.
        static const QRegularExpression cell(QStringLiteral("<c ([^>]*?)/?>"));
        // Holds one style index per cell, repeats included, for the look-up in styles.xml further
        // down.
        QStringList styles_used;
        int cells = 0;
        // The space after "<c" in the pattern keeps <cols> and <col> out of the count. The lazy
        // group stops before a closing slash, so <c r="A2" s="1"/> yields r="A2" s="1".
        for (auto it = cell.globalMatch(sheet); it.hasNext(); ++cells) {
            const QString attrs = it.next().captured(1);
            QVERIFY2(attrs.contains(QLatin1String("t=\"inlineStr\"")) || attrs.contains(QLatin1String("t=\"s\"")) ||
                         !attrs.contains(QLatin1String("t=")), qPrintable(attrs));
            static const QRegularExpression s_attr(QStringLiteral("s=\"(\\d+)\""));
            const auto m = s_attr.match(attrs);
            QVERIFY2(m.hasMatch(), qPrintable(attrs));
            styles_used << m.captured(1);
        }
        // Four means that the null string in A2 still gets a cell of its own; without one it would
        // carry no style to check.
        QCOMPARE(cells, 4);
        QVERIFY(!sheet.contains(QLatin1String("<f>")));
        // Each style used is an xf with numFmtId 49 and no unlocked or hidden protection.
        const QString xfs = styles.section(QLatin1String("<cellXfs"), 1).section(QLatin1String("</cellXfs>"), 0, 0);
        // The lazy part reaches "/>" before a bare ">", so a self-closed xf ends at its own slash
        // and does not swallow the next entry. An xf with children runs on to its </xf>. This
        // keeps list positions equal to style indexes.
        static const QRegularExpression xf(QStringLiteral("<xf [^>]*?(/>|>.*?</xf>)"));
        QStringList xf_list;
        for (auto it = xf.globalMatch(xfs); it.hasNext();)
            xf_list << it.next().captured(0);
        for (const QString& s : styles_used) {
            // A cell's s attribute counts the xf entries from zero, so s="1" picks the second. An
            // index past the end gives an empty string, which fails the numFmtId check instead of
            // crashing.
            const QString x = xf_list.value(s.toInt());
            QVERIFY2(x.contains(QLatin1String("numFmtId=\"49\"")), qPrintable(x));
            // Cells are locked by default in the format, so a missing locked attribute is as good
            // as locked="1".
            QVERIFY2(!x.contains(QLatin1String("locked=\"0\"")) && !x.contains(QLatin1String("hidden=\"1\"")), qPrintable(x));
        }
        QVERIFY(sheet.contains(QLatin1String("<pane ySplit=\"1\" topLeftCell=\"A2\"")));
        QVERIFY(sheet.contains(QLatin1String("state=\"frozen\"")));
        QVERIFY(!sheet.contains(QLatin1String("xSplit")));
        static const QRegularExpression protection(QStringLiteral("<sheetProtection[^>]*>"));
        // The whole tag is compared, so a password or any extra allowance in it would fail the
        // test. When there is no tag, captured(0) is empty and fails too.
        QCOMPARE(protection.match(sheet).captured(0), QStringLiteral("<sheetProtection sheet=\"1\"/>"));
    }

    // Each row is a text that a spreadsheet or XML layer could alter. XML parsers turn \r\n into
    // \n, U+0001 may not stand in XML 1.0, and _x0041_ is the format's own escape for "A", so the
    // literal text needs escaping to survive. _xZZZZ_ has no hex digits and must stay as it is.
    void texts_read_back_exactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("formula-like") << QStringLiteral("=A1+1");
        QTest::newRow("leading zeros") << QStringLiteral("0012");
        QTest::newRow("date-like") << QStringLiteral("1/2");
        QTest::newRow("surrounding blanks") << QStringLiteral("  x \u00a0");
        QTest::newRow("line breaks") << QStringLiteral("a\nb\r\nc");
        QTest::newRow("escape-shaped") << QStringLiteral("_x0041_ и _x005F_ и _xZZZZ_");
        QTest::newRow("control character") << QStringLiteral("a\u0001b");
        QTest::newRow("markup") << QStringLiteral("<Body> & \"q\"");
        QTest::newRow("beyond BMP") << QStringLiteral("труба \U0001F600");
        // The greatest length accepted; one character more is refused in the next test.
        QTest::newRow("longest cell") << QString(XlsxSheetWriter::MAX_CELL_TEXT, QLatin1Char('w'));
    }
    void texts_read_back_exactly() {
        QFETCH(QString, text);
        const QString path = dir.filePath(QStringLiteral("round.xlsx"));
        write_sheet(path, {{QStringLiteral("h")}, {text, QString()}});
        const auto rows = read_xlsx_sheet_texts(path, QStringLiteral("Лист")).to_rows();
        // Also guards the indexing below, since a failed comparison leaves the function.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(0), text);
        // A null and an empty string compare equal, and value(1) gives an empty string for a short
        // row, so it does not matter whether the reader keeps the trailing empty cell.
        QCOMPARE(rows[1].value(1), QString());
    }

    void refused_texts_leave_the_existing_target_as_it_was_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("too long") << QString(XlsxSheetWriter::MAX_CELL_TEXT + 1, QLatin1Char('w')) << QStringLiteral("32767");
        QTest::newRow("non-character") << QStringLiteral("a\uffffb") << QStringLiteral("U+FFFF");
        // A high surrogate with no low one after it, which has no valid UTF-8 form.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("суррогат");
    }
    void refused_texts_leave_the_existing_target_as_it_was() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("old.xlsx"));
        QVERIFY(write_file(path, "old bytes"));
        try {
            // The bad text is the second cell of the second row, hence B2 in the message. Good
            // cells come before it, so the refusal strikes a workbook already begun.
            write_sheet(path, {{QStringLiteral("h")}, {QStringLiteral("ok"), text}});
            QFAIL("the text was accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("B2")) && e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(read_file(path), QByteArray("old bytes"));
        QCOMPARE(leftovers(here.path()), QStringList{QStringLiteral("old.xlsx")});
    }

    // The inner block ends the writer's life without save(), so its destructor must leave neither
    // a workbook nor a temporary file.
    void a_writer_dropped_before_saving_writes_nothing() {
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("never.xlsx"));
        {
            XlsxSheetWriter w(path, QStringLiteral("Лист"));
            w.write_row({QStringLiteral("a")});
        }
        QVERIFY(leftovers(here.path()).isEmpty());
    }

    void an_unwritable_folder_fails_with_its_name() {
        QTemporaryDir here;
        const QString locked = here.filePath(QStringLiteral("закрыто"));
        QVERIFY(QDir().mkpath(locked));
        // Read and search rights stay, so the folder can still be listed; creating a file in it is
        // what fails.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // A process with root rights could write here anyway, and the expected failure would not
        // come.
        if (QFileInfo(locked).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        try {
            write_sheet(locked + QStringLiteral("/x.xlsx"), {{QStringLiteral("a")}});
            QFAIL("the write succeeded");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("закрыто")), qPrintable(e.message()));
        }
        // Write permission is given back so that clean-up of the temporary folder could delete
        // anything left inside.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(leftovers(locked).isEmpty());
    }

    // The workbook is named, not a library, and its cause is told once, in Russian; the change
    // log, which makes its folder first, says the same.
    void a_workbook_that_cannot_be_made_names_itself_data() {
        QTest::addColumn<QString>("target");   // below the test's folder
        QTest::addColumn<QString>("cause");    // %1: the test's folder
        QTest::addColumn<bool>("change_log");
        QTest::newRow("folder is a file") << "файл/r.xlsx" << "«%1/файл» — это файл, а не папка" << false;
        // The message names the nearest path that exists and is in the way: for файл/папка/r.xlsx
        // that is файл, not папка.
        QTest::newRow("below a file") << "файл/папка/r.xlsx" << "«%1/файл» — это файл, а не папка" << false;
        // This row has no change log twin, because that writer makes its folder and a missing one
        // is no obstacle to it.
        QTest::newRow("missing folder") << "нет/r.xlsx" << "папка не найдена: %1/нет" << false;
        QTest::newRow("change log, folder is a file") << "файл/r.xlsx" << "«%1/файл» — это файл, а не папка" << true;
        QTest::newRow("change log, below a file") << "файл/папка/r.xlsx" << "«%1/файл» — это файл, а не папка" << true;
    }
    void a_workbook_that_cannot_be_made_names_itself() {
        QFETCH(QString, target);
        QFETCH(QString, cause);
        QFETCH(bool, change_log);
        QTemporaryDir here;
        QVERIFY(write_file(here.filePath(QStringLiteral("файл")), "not a folder"));
        const QString path = here.filePath(target);
        try {
            if (change_log)
                write_change_log(path, {ChangeRecord{QStringLiteral("g"), QStringLiteral("c"), QStringLiteral("Г|П"),
                                                     QStringLiteral("update-ok"), QStringLiteral("1"), QStringLiteral("2")}});
            else
                write_sheet(path, {{QStringLiteral("a")}});
            QFAIL("the workbook was written");
        } catch (const Error& e) {
            // The cause gets its own arg() before joining. Were the two texts joined first, a
            // single arg() would replace both %1 marks with the workbook's path.
            QCOMPARE(e.message(), QStringLiteral("Не удалось создать книгу XLSX «%1»: ").arg(QDir::toNativeSeparators(path)) +
                                      cause.arg(QDir::toNativeSeparators(here.path())));
        }
        QCOMPARE(leftovers(here.path()), QStringList{QStringLiteral("файл")});
    }

    void a_write_protected_workbook_is_refused() {
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("old.xlsx"));
        QVERIFY(write_file(path, "old bytes"));
        // The folder stays writable, and on POSIX a rename needs only the folder's permission, so
        // the system alone would let the old file be replaced. The refusal has to come from the
        // file's own mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        try {
            write_sheet(path, {{QStringLiteral("a")}});
            QFAIL("the workbook was written");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Файл книги XLSX защищён от записи: ") + QDir::toNativeSeparators(path));
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(read_file(path), QByteArray("old bytes"));
        QCOMPARE(leftovers(here.path()), QStringList{QStringLiteral("old.xlsx")});
    }

    void a_failed_rename_keeps_the_target_and_removes_the_temporary_file() {
        QTemporaryDir here;
        // A folder standing at the target's name cannot be replaced by a file.
        const QString target = here.filePath(QStringLiteral("busy.xlsx"));
        // The subfolder keeps the target from being an empty folder and shows afterwards that its
        // contents survived.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        try {
            write_sheet(target, {{QStringLiteral("a")}});
            QFAIL("the workbook was written");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Не удалось создать книгу XLSX «%1»: под этим именем — папка, а не файл")
                                      .arg(QDir::toNativeSeparators(target)));
        }
        QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
        // The list is empty because busy.xlsx is a folder; a leftover temporary file would appear
        // here.
        QCOMPARE(leftovers(here.path()), QStringList());
    }

    // An export killed after its temporary file was made leaves it; the next write of that workbook
    // takes it away (only regular files of this user's of that very form).
    void a_killed_export_leaves_nothing_for_good() {
        QTemporaryDir here;
        const QString book = here.filePath("r.xlsx");
        const pid_t child = ::fork();
        if (child == 0) {
            // Made with new and not deleted, so no destructor removes its temporary file. _exit()
            // also keeps the child from running the destructor of the shared QTemporaryDir, which
            // would delete the parent's folder.
            XlsxSheetWriter* w = new XlsxSheetWriter(book, QStringLiteral("Лист"));
            w->write_row({QStringLiteral("a")});
            ::_exit(0);   // as killed: no clean-up runs
        }
        QVERIFY(child > 0);
        ::waitpid(child, nullptr, 0);
        QStringList left = leftovers(here.path());
        // One file already exists although save() was not called, so the temporary file is made
        // before saving.
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith(".r.xlsx.kolmo_xlsx_") && left.first().endsWith(".tmp"), qPrintable(left.first()));
        // Neighbours that the next write must spare: another workbook's temporary file, and a link
        // whose name fits this workbook's pattern but which is not a regular file.
        QVERIFY(write_file(here.filePath(".other.xlsx.kolmo_xlsx_AbCd12.tmp"), "another workbook's"));
        QVERIFY(write_file(here.filePath("private"), "mine"));
        QVERIFY(QFile::link(here.filePath("private"), here.filePath(".r.xlsx.kolmo_xlsx_Link12.tmp")));
        write_sheet(book, {{QStringLiteral("снова")}});
        // The killed child's file is gone and the new workbook is there, while the three
        // neighbours remain.
        QCOMPARE(leftovers(here.path()), (QStringList{".other.xlsx.kolmo_xlsx_AbCd12.tmp", ".r.xlsx.kolmo_xlsx_Link12.tmp", "private", "r.xlsx"}));
        QCOMPARE(read_file(here.filePath("private")), QByteArray("mine"));
    }

    // A workbook that cannot be written whole says which one and why, in words: here the size the
    // system lets a file grow to.
    void a_workbook_that_cannot_be_written_names_itself_and_the_cause() {
        QTemporaryDir here;
        const QString target = here.filePath(QStringLiteral("big.xlsx"));
        // Carries the error text from the child to the parent, where the comparisons are made.
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past 4096 bytes fails with EFBIG instead of killing
            // the child. Limits last for the life of a process, which is why this happens in a
            // fork.
            const struct rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString told;
            try {
                XlsxSheetWriter w(target, QStringLiteral("Лист"));
                // Rows differ so that the compressed workbook still outgrows the limit; row 1 is
                // "7919 строка 28t5". The qint64 is needed: 49999 * 104729 is 5236345271, too
                // large for a 32-bit int.
                for (int i = 0; i < 50000; ++i)
                    w.write_row({QString::number(qint64(i) * 7919) + QStringLiteral(" строка ") + QString::number(qint64(i) * 104729, 36)});
                w.save();
            } catch (const Error& e) {
                told = e.message();
            }
            // The leading "=" tells a child that got this far from one that died early. A lone "="
            // means that the write raised no Error.
            const QByteArray out = "=" + told.toUtf8();
            (void)!::write(fds[1], out.constData(), size_t(out.size()));
            ::_exit(0);
        }
        ::close(fds[1]);
        QByteArray got;
        char buf[4096];
        // Reads until end of file, which comes only once the parent's own write end is closed as
        // well. Reading before waitpid() means the child cannot hang on a full pipe.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            got.append(buf, n);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(WIFEXITED(status) && got.startsWith('='), qPrintable(QString::number(status)));
        QCOMPARE(QString::fromUtf8(got.mid(1)), QStringLiteral("Не удалось записать книгу XLSX «%1»: файл превысил допустимый размер (%2)")
                                             .arg(QDir::toNativeSeparators(target), system_error_text(EFBIG)));
        // The child left through _exit(), so the unfinished file must have been removed while the
        // Error was being raised and caught.
        QCOMPARE(leftovers(here.path()), QStringList());
    }

    // Every workbook the editor writes, named through a link (or a chain of them), replaces the file
    // the link leads to in that file's own folder, as a library is saved, and the link stays. A link
    // that leads to nothing is refused as the library save refuses it: nothing is made, there or at
    // the link.
    void a_workbook_named_through_a_link_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("stopped_at");   // where a chain that leads nowhere stops; empty when it leads on
        // Entries read link=target, and relative targets count from the link's own folder. In the
        // chain, view/r.xlsx leads to mid/r.xlsx, that to mid/sub/r.xlsx, and ../../real/r.xlsx
        // from there ends at real/r.xlsx.
        const QList<std::tuple<const char*, QStringList, QString>> shapes = {
            {"relative link", {"view/r.xlsx=../real/r.xlsx"}, QString()},
            {"absolute link", {"view/r.xlsx=@/real/r.xlsx"}, QString()},
            {"chain", {"view/r.xlsx=@/mid/r.xlsx", "mid/r.xlsx=sub/r.xlsx", "mid/sub/r.xlsx=../../real/r.xlsx"}, QString()},
            {"dangling link", {"view/r.xlsx=../real/gone.xlsx"}, QStringLiteral("real/gone.xlsx")},
        };
        // Crosses four writers with four link shapes, giving 16 rows.
        for (const char* writer : {"sheet", "change log", "grouped report", "template"})
            for (const auto& [shape, links, stopped_at] : shapes)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(writer), QLatin1String(shape))))
                    << QString::fromLatin1(writer) << links << stopped_at;
    }
    void a_workbook_named_through_a_link() {
        QFETCH(QString, writer);
        QFETCH(QStringList, links);
        QFETCH(QString, stopped_at);
        QTemporaryDir here;
        // The temporary path may itself run through a link. Resolving it first makes the paths in
        // the expected message match. This local hides the member of the same name.
        const QDir dir(QFileInfo(here.path()).canonicalFilePath());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("real"))) && QDir().mkpath(dir.filePath(QStringLiteral("mid/sub"))));
        QVERIFY(lay_links(dir, links));
        const QString real = dir.filePath(QStringLiteral("real/r.xlsx"));
        const QString view = dir.filePath(QStringLiteral("view/r.xlsx"));
        QVERIFY(write_file(real, "old workbook"));
        const auto links_before = link_targets(dir);
        const QString text = QStringLiteral("через ссылку");

        if (stopped_at.isEmpty()) {
            write_with(writer, view, text);
            // Looked for under the real name, so a writer that replaced the link with a file would
            // fail here.
            QVERIFY(QString::fromUtf8(xlsx_part(real, QStringLiteral("xl/worksheets/sheet1.xml"))).contains(text));
        } else {
            try {
                write_with(writer, view, text);
                QFAIL("the workbook was written");
            } catch (const Error& e) {
                // Names both ends: the path the caller gave, and the place where following the
                // links stopped.
                QCOMPARE(e.message(), QStringLiteral("Не удалось создать книгу XLSX «%1»: файл, на который указывает ссылка, "
                                                     "не найден: %2 (%3)")
                                          .arg(view, dir.filePath(stopped_at), system_error_text(ENOENT)));
            }
            // The dangling link points to gone.xlsx beside this file, which must not be touched in
            // its stead.
            QCOMPARE(read_file(real), QByteArray("old workbook"));
        }
        QCOMPARE(link_targets(dir), links_before);
        QCOMPARE(leftovers(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("r.xlsx")});
        // QDir::System makes dangling links show up too, so the link itself is counted in every
        // shape and nothing else may stand beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("view"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                      QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("r.xlsx")});
    }

    void xlsx_suffix_rule_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("no suffix") << QStringLiteral("D:/Выгрузка/параметры") << QStringLiteral("D:/Выгрузка/параметры.xlsx");
        QTest::newRow("other case kept") << QStringLiteral("параметры.XLSX") << QStringLiteral("параметры.XLSX");
        // Only .xlsx, in any letter case, counts as the suffix. Another ending is kept and added
        // to, so параметры.xls becomes параметры.xls.xlsx.
        QTest::newRow("xls") << QStringLiteral("параметры.xls") << QStringLiteral("параметры.xls.xlsx");
        QTest::newRow("already") << QStringLiteral("/a/b.xlsx") << QStringLiteral("/a/b.xlsx");
    }
    void xlsx_suffix_rule() {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(_with_xlsx_suffix(chosen), used);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "test_xlsx_writer.moc"
