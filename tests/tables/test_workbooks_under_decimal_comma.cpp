// Every kind of workbook the editor writes, written while the program runs under a decimal-comma
// locale: no number in the package takes the comma, and openpyxl, which refuses a file that has
// one (its page margins, say), reads it back.
#include "library/zip_reader.h"
#include "support/openpyxl_python.h"
#include "support/test_locale.h"
#include "support/workbook_writers.h"
#include "support/xlsx_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

#include <cstdio>

using namespace kolmo;
using namespace kolmo::test;

namespace {

const char* const READ = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
m = ws.page_margins
print(json.dumps({"margins": [m.left, m.right, m.top, m.bottom, m.header, m.footer],
                  "cells": [str(v) for row in ws.iter_rows(values_only=True) for v in row if v is not None]}))
)PY";

const QString TEXT = QStringLiteral("Значение 2,5");

// Every attribute of the package's XML parts whose value is a number with a decimal comma, as
// "part: name=value".
QStringList comma_numbers(const QString& path) {
    static const QRegularExpression comma_number(QStringLiteral("^[-+]?[0-9]*,[0-9]+([eE][-+]?[0-9]+)?$"));
    QStringList found;
    auto reader = zip::ZipReader::open(path);
    if (!reader)
        return {QStringLiteral("(unreadable package)")};
    for (const zip::EntryInfo& entry : (*reader)->entries()) {
        if (!entry.name.endsWith(QLatin1String(".xml")) && !entry.name.endsWith(QLatin1String(".rels")))
            continue;
        const QByteArray xml = xlsx_part(path, entry.name);
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) {
            found << entry.name + QStringLiteral(": (not XML)");
            continue;
        }
        for (const pugi::xpath_node& node : doc.select_nodes("//*"))
            for (const pugi::xml_attribute a : node.node().attributes())
                if (comma_number.match(QString::fromUtf8(a.value())).hasMatch())
                    found << QStringLiteral("%1: %2=%3").arg(entry.name, QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    }
    return found;
}

} // namespace

class TestWorkbooksUnderDecimalComma : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString python;

private slots:
    void initTestCase() {
        python = python_with_openpyxl();
        QVERIFY2(use_locale("ru_RU.UTF-8"), "no ru_RU.UTF-8 locale");
        // The C library's printf writes the comma now, as it does in the editor run under ru_RU.
        char printed[32];
        std::snprintf(printed, sizeof printed, "%g", 0.7);
        QCOMPARE(QByteArray(printed), QByteArray("0,7"));
    }
    void cleanupTestCase() { QVERIFY(use_locale("C")); }

    void numbers_keep_the_point_data() {
        QTest::addColumn<QString>("writer");
        for (const char* writer : {"template", "change log", "grouped report", "sheet"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void numbers_keep_the_point() {
        QFETCH(QString, writer);
        const QString path = dir.filePath(writer + QStringLiteral(".xlsx"));
        write_with(writer, path, TEXT);
        const QStringList commas = comma_numbers(path);
        QVERIFY2(commas.isEmpty(), qPrintable(commas.join(QStringLiteral("; "))));

        if (python.isEmpty())
            QSKIP("openpyxl is not installed; scripts/install-deps.sh --with-test-tools installs python3-openpyxl");
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(READ), path});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject read = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(read.value(u"margins").toArray(), (QJsonArray{0.7, 0.7, 0.75, 0.75, 0.3, 0.3}));
        QVERIFY2(read.value(u"cells").toArray().contains(TEXT), qPrintable(QJsonDocument(read).toJson()));
    }
};

QTEST_GUILESS_MAIN(TestWorkbooksUnderDecimalComma)
#include "test_workbooks_under_decimal_comma.moc"
