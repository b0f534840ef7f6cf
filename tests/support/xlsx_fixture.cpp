/*
 * Builds a small .xlsx by joining XML text and zipping the parts, and reads single parts back out
 * of a workbook. Sheet data, number formats and shared_strings_xml go in as given, unescaped and
 * unchecked, while titles and plain shared strings are escaped. The sheet loop fills the worksheet
 * parts, the workbook's sheet list and the relationships together, so their numbers agree; the
 * workbook and its relationships can only be closed and added after it.
 */
#include "support/xlsx_fixture.h"

#include "library/zip_reader.h"
#include "support/zip_fixture.h"

#include <QTest>

namespace kolmo::test {

namespace {

// toHtmlEscaped replaces <, >, & and the double quote with entities that XML knows too, so the
// result fits an attribute as well as element text.
QByteArray escaped(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

const QByteArray MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace of the r: prefix in the workbook, and as the stem of the
// relationship types.
const QByteArray REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

} // namespace

bool write_xlsx_fixture(const QString& path, const XlsxFixture& f) {
    // Types are given by extension only, so the workbook, sheets and styles are all declared as
    // plain application/xml.
    QByteArray content_types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    QByteArray root_rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + PKG_REL_NS + "\">"
        "<Relationship Id=\"rId1\" Type=\"" + REL_NS + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

    QByteArray sheets, rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + PKG_REL_NS + "\">";
    QList<ZipFixtureEntry> entries{ascii_entry("[Content_Types].xml", content_types), ascii_entry("_rels/.rels", root_rels)};
    for (qsizetype i = 0; i < f.sheets.size(); ++i) {
        // Numbers start at 1: the sheet at i = 0 gets sheetId 1, the relationship rIdS1 and the
        // part xl/worksheets/sheet1.xml.
        const QByteArray n = QByteArray::number(i + 1);
        sheets += "<sheet name=\"" + escaped(f.sheets[i].title) + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
        // The Id must equal the r:id in the sheet list, which is how a reader gets from a sheet to
        // its part. The target is relative to xl/, where the workbook lies, so it lacks the prefix
        // that the part's own name carries.
        rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"" + f.sheets[i].encoding + "\"?><worksheet xmlns=\"" + MAIN_NS + "\">";
        if (!f.sheets[i].dimension.isEmpty())
            xml += "<dimension ref=\"" + f.sheets[i].dimension + "\"/>";
        xml += "<sheetData>" + f.sheets[i].sheet_data + "</sheetData></worksheet>";
        entries << ascii_entry(("xl/worksheets/sheet" + n + ".xml").constData(), xml);
    }
    rels += "<Relationship Id=\"rIdStyles\" Type=\"" + REL_NS + "/styles\" Target=\"styles.xml\"/>";
    // The same flag guards the part itself further down, so the relationship and the part come and
    // go together.
    if (f.with_shared_strings)
        rels += "<Relationship Id=\"rIdSst\" Type=\"" + REL_NS + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "</Relationships>";

    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + MAIN_NS + "\" xmlns:r=\"" + REL_NS + "\">";
    if (f.date1904)
        workbook += "<workbookPr date1904=\"1\"/>";
    // active_tab counts from 0, unlike the sheet numbers, and is written without a check against
    // the number of sheets.
    workbook += "<bookViews><workbookView activeTab=\"" + QByteArray::number(f.active_tab) + "\"/></bookViews>";
    workbook += "<sheets>" + sheets + "</sheets></workbook>";

    QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + MAIN_NS + "\">";
    if (!f.num_fmts_xml.isEmpty())
        styles += "<numFmts>" + f.num_fmts_xml + "</numFmts>";
    // A cell's s attribute is an index into this list: with xf_num_fmt_ids {0, 2}, s="1" picks
    // number format 2.
    styles += "<cellXfs>";
    for (int id : f.xf_num_fmt_ids)
        styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    styles += "</cellXfs></styleSheet>";

    entries << ascii_entry("xl/workbook.xml", workbook) << ascii_entry("xl/_rels/workbook.xml.rels", rels)
            << ascii_entry("xl/styles.xml", styles);
    if (f.with_shared_strings) {
        QByteArray sst = f.shared_strings_xml;
        // The string a<b becomes an item with the text a&lt;b; xml:space="preserve" keeps leading
        // and trailing blanks. The order matters, since cells refer to shared strings by position
        // from 0.
        if (sst.isEmpty())
            for (const QString& s : f.shared_strings)
                sst += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
        entries << ascii_entry("xl/sharedStrings.xml",
                               "<?xml version=\"1.0\" encoding=\"" + f.shared_strings_encoding + "\"?><sst xmlns=\"" + MAIN_NS +
                                   "\">" + sst + "</sst>");
    }
    const bool ok = write_zip(path, entries);
    // qFail records the failure but does not leave the calling test, so the caller has to look at
    // the result.
    if (!ok)
        QTest::qFail("could not write the workbook fixture", __FILE__, __LINE__);
    return ok;
}

// A file that does not open, a part that is not there and a failed read give the same empty result
// as a part without content.
QByteArray xlsx_part(const QString& path, const QString& part) {
    auto zr = zip::ZipReader::open(path);
    if (!zr)
        return {};
    const qsizetype i = (*zr)->index_of(part);
    if (i < 0)
        return {};
    auto bytes = (*zr)->read(i);
    return bytes ? *bytes : QByteArray();
}

} // namespace kolmo::test
