#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kolmo::test {

// A hand-made workbook: the parts a small .xlsx needs, each replaceable, written with minizip.
struct XlsxFixtureSheet {
    QString title;
    QByteArray sheet_data;          // the inner XML of <sheetData>
    QByteArray dimension = {};      // e.g. "A1:C3"; empty: no <dimension>
    QByteArray encoding = "UTF-8";  // as declared; sheet_data is given in it
};

struct XlsxFixture {
    QList<XlsxFixtureSheet> sheets;
    int active_tab = 0;
    bool date1904 = false;
    QStringList shared_strings;     // plain <si><t> items
    QByteArray shared_strings_xml;  // the inner XML of <sst>, used instead when not empty
    QByteArray shared_strings_encoding = "UTF-8";   // as declared; shared_strings_xml is given in it
    QByteArray num_fmts_xml;        // the inner XML of <numFmts>
    QList<int> xf_num_fmt_ids = {0};
    bool with_shared_strings = true;
};

// Writes the workbook; false (and a recorded test failure) when it cannot be written.
bool write_xlsx_fixture(const QString& path, const XlsxFixture& f);

// The XML of one part of a workbook file, empty when missing.
QByteArray xlsx_part(const QString& path, const QString& part);

} // namespace kolmo::test
