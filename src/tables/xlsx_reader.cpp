#include "tables/xlsx_reader.h"

#include "app/error.h"
#include "app/text.h"
#include "library/import_source.h"
#include "library/xml_status_text.h"
#include "library/xml_transcode.h"
#include "library/zip_reader.h"
#include "tables/xml_pieces.h"

#include <QHash>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kolmo::tables {

namespace {

constexpr int MAX_ROWS = 1'048'576;
constexpr int MAX_COLS = 16'384;

QString not_xlsx(const QString& why) { return QStringLiteral("Файл не является книгой XLSX или повреждён: ") + why; }

bool is_local(const char* name, const char* wanted) {
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, wanted) == 0;
}

pugi::xml_node child(pugi::xml_node n, const char* wanted) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && is_local(c.name(), wanted))
            return c;
    return {};
}

template <typename F> void each_child(pugi::xml_node n, const char* wanted, F f) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && is_local(c.name(), wanted))
            f(c);
}

QString attr(pugi::xml_node n, const char* wanted) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (is_local(a.name(), wanted) && !std::strchr(a.name(), ':'))
            return utf8_text(a.value());
    return {};
}

// The relationship id attribute (r:id, whatever the prefix).
QString prefixed_attr(pugi::xml_node n, const char* wanted) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strchr(a.name(), ':') && is_local(a.name(), wanted))
            return utf8_text(a.value());
    return {};
}

// Text of an element and its descendants' character data, in order.
QString inner_text(pugi::xml_node n) {
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += utf8_text(c.value());
    return out;
}

// A string item (<si> or <is>): its <t>, or its rich runs' <t> joined; phonetic runs left out.
QString string_item(pugi::xml_node si) {
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (is_local(c.name(), "t"))
            out += inner_text(c);
        else if (is_local(c.name(), "r"))
            if (pugi::xml_node t = child(c, "t"))
                out += inner_text(t);
    }
    return decode_xml_escapes(out);
}

QString join_path(const QString& base_dir, const QString& target) {
    QString t = target;
    t.replace(u'\\', u'/');
    QStringList parts = t.startsWith(u'/') ? QStringList() : base_dir.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : t.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(u'/');
}

QString folder_of(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "AB12" -> (row 12, column 28), both from 1; false when outside A1:XFD1048576 or malformed.
bool parse_cell_ref(std::string_view ref, int* row, int* col) {
    size_t i = 0;
    int c = 0;
    while (i < ref.size() && i < 4 && ref[i] >= 'A' && ref[i] <= 'Z')
        c = c * 26 + (ref[i++] - 'A' + 1);
    if (i == 0 || i > 3 || c > MAX_COLS || i >= ref.size() || ref[i] == '0')
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9' || r > MAX_ROWS)
            return false;
        r = r * 10 + (ref[i] - '0');
    }
    if (r < 1 || r > MAX_ROWS)
        return false;
    *row = int(r);
    *col = c;
    return true;
}

QString shown(std::string_view text) { return utf8_text(QByteArrayView(text.data(), qsizetype(std::min<size_t>(text.size(), 32)))); }

// A part in UTF-16 without a byte-order mark, which XML readers know by its first "<", with the
// mark it lacks, so that the conversion below takes it as it takes a marked one.
QByteArray marked_utf16(QByteArray bytes) {
    if (bytes.startsWith(QByteArrayView("<\0", 2)) && !bytes.startsWith(QByteArrayView("<\0\0\0", 4)))
        bytes.prepend("\xFF\xFE");
    else if (bytes.startsWith(QByteArrayView("\0<", 2)))
        bytes.prepend("\xFE\xFF");
    return bytes;
}

void drop_declaration(QByteArray& bytes) {
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        if (end >= 0)
            bytes.remove(0, end + 2);
    }
}

// A part as UTF-8 without a byte-order mark or a declaration of another encoding, so that every part
// reads alike, in pieces where its shape allows: a part the library reads as UTF-8 stays as it is,
// any other (a byte-order mark, UTF-16, windows-1251, cp866, ...) is converted and loses its
// declaration, which the parser would otherwise take at its word or not at all.
QByteArray utf8_part(QByteArray bytes, const QString& name) {
    bytes = marked_utf16(std::move(bytes));
    if (xml::read_as_utf8(bytes))
        return bytes;
    // A declaration of UTF-16 that reads byte by byte is wrong about its text (some writers name
    // their strings' encoding there): the text is taken as UTF-8, as it always was.
    if (xml::declared_encoding(bytes).toLower().startsWith("utf-16")) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        drop_declaration(bytes);
        return bytes;
    }
    auto utf8 = xml::xml_to_utf8(std::move(bytes));
    if (!utf8)
        throw Error(not_xlsx(QStringLiteral("часть «%1»: %2").arg(name, utf8.error())));
    drop_declaration(*utf8);
    return *std::move(utf8);
}

constexpr unsigned PARSE_FLAGS = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;

// The most nodes a part parsed as one tree may build (some 256 MB of them); the rows and the shared
// strings are read in pieces, so only parts of an unusual shape come near it.
constexpr size_t MAX_TREE_NODES = size_t(4) << 20;

QString too_many_nodes() { return QStringLiteral("слишком много узлов XML (больше %1)").arg(MAX_TREE_NODES); }
QString too_complex_element() { return QStringLiteral("слишком много узлов XML в одном элементе"); }
const QString DOCTYPE_REFUSED = QStringLiteral("объявления DTD и сущностей не допускаются");
QString xml_error(const pugi::xml_parse_result& r) { return QStringLiteral("ошибка XML (%1)").arg(xml::xml_status_text(r.status)); }

// The text of an element that holds one run of character data, without a copy; nothing when it
// holds more (the caller joins them).
std::optional<std::string_view> single_text(pugi::xml_node n) {
    const pugi::xml_node c = n.first_child();
    if (!c)
        return std::string_view();
    if (c.next_sibling() || (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata))
        return std::nullopt;
    return std::string_view(c.value());
}

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// A stored text stripped of white space as the cell texts strip it; plain ASCII only.
QByteArrayView ascii_stripped(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_space(QChar(char16_t(s[b]))))
        ++b;
    while (e > b && is_space(QChar(char16_t(s[e - 1]))))
        --e;
    return QByteArrayView(s.data() + b, qsizetype(e - b));
}

// One reading of one sheet in progress: what the row checks carry from row to row.
struct SheetRead {
    QString title;
    CellTextTable table = CellTextTable::Whole;
    SheetTexts out;
    int dim_last_row = 0;   // 0: no recorded used range
    int dim_last_col = 0;
    int last_row = 0;       // the last row element's number
    int rows_out = 0;       // rows in `out`: up to the last one with a cell
    int widest = 0;
    qsizetype cells_total = 0;
    int cell_row = 0;       // the cell being read
    int cell_col = 0;
    bool row_open = false;  // the last row element read, its cells perhaps going on in the next piece
    int row_cells = 0;      // its last cell's column
    bool dimension_seen = false;
    enum class Data : quint8 { Before, Inside, After } data = Data::Before;   // where the first sheetData is
    std::exception_ptr dimension_failed = {}, rows_failed = {};

    Error bad(const QString& why) const { return Error(not_xlsx(QStringLiteral("лист «%1»: ").arg(title) + why)); }
    Error bad_cell(const QString& why) const {
        return Error(not_xlsx(QStringLiteral("лист «%1», ячейка %2: ").arg(title, cell_name(cell_row, cell_col)) + why));
    }
};

} // namespace

struct XlsxWorkbook::Impl {
    XlsxLimits limits;
    std::unique_ptr<zip::ZipReader> zip;
    QHash<QString, qsizetype> lower_names;
    QStringList titles;
    QStringList sheet_parts;
    qsizetype active = 0;
    bool date1904 = false;
    QString shared;                                  // every shared string, one after another
    std::vector<std::pair<quint32, quint32>> shared_spans;   // start and size in `shared`
    QList<NumberFormatKind> xf_kinds;

    std::optional<QByteArray> part(const QString& name, quint64 max_size) const {
        qsizetype i = zip->index_of(name);
        if (i < 0)
            i = lower_names.value(name.toLower(), -1);
        if (i < 0)
            return std::nullopt;
        auto bytes = zip->read(i, max_size);
        if (!bytes)
            throw Error(not_xlsx(bytes.error()));
        return utf8_part(std::move(*bytes), name);
    }

    pugi::xml_document parse(const QByteArray& bytes, const QString& name) const {
        if (xml_node_bound(std::string_view(bytes.constData(), size_t(bytes.size()))) > MAX_TREE_NODES)
            throw Error(not_xlsx(QStringLiteral("часть «%1»: ").arg(name) + too_many_nodes()));
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), PARSE_FLAGS);
        if (!result)
            throw xml_error_in(name, result);
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_doctype)
                throw doctype_in(name);
        return doc;
    }
    static Error xml_error_in(const QString& name, const pugi::xml_parse_result& r) {
        return Error(not_xlsx(QStringLiteral("ошибка XML в части «%1» (%2)").arg(name, xml::xml_status_text(r.status))));
    }
    static Error doctype_in(const QString& name) {
        return Error(not_xlsx(QStringLiteral("часть «%1» содержит объявление DTD").arg(name)));
    }

    // Relationship id -> target part, for the relationships of `source`.
    QHash<QString, std::pair<QString, QString>> relationships(const QString& source) const {
        QHash<QString, std::pair<QString, QString>> out;
        const QString dir = folder_of(source);
        const QString rels = (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") +
                             source.mid(source.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
        const auto bytes = part(rels, limits.max_meta_size);
        if (!bytes)
            return out;
        const pugi::xml_document doc = parse(*bytes, rels);
        each_child(doc.document_element(), "Relationship", [&](pugi::xml_node r) {
            if (attr(r, "TargetMode") == QLatin1String("External"))
                return;
            out.insert(attr(r, "Id"), {attr(r, "Type"), join_path(dir, attr(r, "Target"))});
        });
        return out;
    }

    void load();
    void load_styles(const QString& name);
    void load_shared(const QString& name);
    void add_shared_items(pugi::xml_node root);
    SheetRead read_sheet(qsizetype index, CellTextTable table) const;
    void read_whole(QByteArray& bytes, SheetRead& read) const;
    void read_root(pugi::xml_node root, size_t continued, SheetRead& read) const;
    void read_dimension(pugi::xml_node dim, SheetRead& read) const;
    void read_rows(pugi::xml_node data, bool continued, SheetRead& read) const;
    void begin_row(pugi::xml_node r, SheetRead& read) const;
    void read_cells(pugi::xml_node r, SheetRead& read) const;
    static void finish_row(SheetRead& read);
    void read_cell(pugi::xml_node c, SheetRead& read) const;
    CellValue cell_value(std::string_view type, int style, pugi::xml_node v, const SheetRead& read) const;
};

void XlsxWorkbook::Impl::load() {
    for (qsizetype i = 0; i < zip->entries().size(); ++i)
        lower_names.insert(zip->entries()[i].name.toLower(), i);

    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const auto& [type, target] : relationships(QString()).values())
        if (type.endsWith(QLatin1String("/officeDocument")))
            workbook = target;
    const auto bytes = part(workbook, limits.max_meta_size);
    if (!bytes)
        throw Error(not_xlsx(QStringLiteral("в архиве нет описания книги")));
    const pugi::xml_document doc = parse(*bytes, workbook);
    const pugi::xml_node root = doc.document_element();
    if (!is_local(root.name(), "workbook"))
        throw Error(not_xlsx(QStringLiteral("в архиве нет описания книги")));

    const QString d1904 = attr(child(root, "workbookPr"), "date1904");
    date1904 = d1904 == QLatin1String("1") || d1904 == QLatin1String("true");

    const auto rels = relationships(workbook);
    each_child(child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
        titles << attr(s, "name");
        sheet_parts << rels.value(prefixed_attr(s, "id")).second;
    });
    if (titles.isEmpty())
        throw Error(not_xlsx(QStringLiteral("в книге нет листов")));
    bool ok = false;
    const qsizetype tab = attr(child(child(root, "bookViews"), "workbookView"), "activeTab").toLongLong(&ok);
    active = ok && tab >= 0 && tab < titles.size() ? tab : 0;

    QString styles, strings;
    for (const auto& [type, target] : rels.values()) {
        if (type.endsWith(QLatin1String("/styles")))
            styles = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            strings = target;
    }
    load_styles(styles.isEmpty() ? folder_of(workbook) + QStringLiteral("/styles.xml") : styles);
    load_shared(strings.isEmpty() ? folder_of(workbook) + QStringLiteral("/sharedStrings.xml") : strings);
}

void XlsxWorkbook::Impl::load_styles(const QString& name) {
    const auto bytes = part(name, limits.max_meta_size);
    if (!bytes)
        return;
    const pugi::xml_document doc = parse(*bytes, name);
    const pugi::xml_node root = doc.document_element();
    QHash<int, NumberFormatKind> custom;
    each_child(child(root, "numFmts"), "numFmt", [&](pugi::xml_node f) {
        custom.insert(attr(f, "numFmtId").toInt(), format_code_kind(attr(f, "formatCode")));
    });
    each_child(child(root, "cellXfs"), "xf", [&](pugi::xml_node xf) {
        const int id = attr(xf, "numFmtId").toInt();
        xf_kinds << custom.value(id, builtin_format_kind(id));
    });
}

// The string table in pieces, one <si> or more at a time, like the rows of a sheet.
void XlsxWorkbook::Impl::load_shared(const QString& name) {
    auto bytes = part(name, limits.max_part_size);
    if (!bytes)
        return;
    const std::string_view xml(bytes->constData(), size_t(bytes->size()));
    const XmlPiecesRead read = read_xml_pieces(xml, 1, PARSE_FLAGS, [&](pugi::xml_node root, size_t) {
        add_shared_items(root);
        return true;
    });
    switch (read.scan) {
    case XmlPiecesRead::Scan::Doctype:
        throw doctype_in(name);
    case XmlPiecesRead::Scan::TooComplex:
        throw Error(not_xlsx(QStringLiteral("часть «%1»: ").arg(name) + too_complex_element()));
    case XmlPiecesRead::Scan::Unusual:
        shared.clear();
        shared_spans.clear();
        add_shared_items(parse(*bytes, name).document_element());
        return;
    case XmlPiecesRead::Scan::Read:
        if (!read.parsed)
            throw xml_error_in(name, read.parsed);
    }
}

void XlsxWorkbook::Impl::add_shared_items(pugi::xml_node root) {
    each_child(root, "si", [&](pugi::xml_node si) {
        if (qsizetype(shared_spans.size()) >= limits.max_cells)
            throw Error(not_xlsx(QStringLiteral("в таблице строк больше %1 строк").arg(limits.max_cells)));
        const QString text = string_item(si);
        // Held in 32 bits, as the sheet's cells hold them.
        if (shared.size() + text.size() > qsizetype(std::numeric_limits<quint32>::max()))
            throw Error(not_xlsx(QStringLiteral("таблица строк слишком велика")));
        shared_spans.emplace_back(quint32(shared.size()), quint32(text.size()));
        shared += text;
    });
}

// Every cell but a shared or inline string, as the number, boolean, error or text it stores.
CellValue XlsxWorkbook::Impl::cell_value(std::string_view type, int style, pugi::xml_node v, const SheetRead& read) const {
    const std::optional<std::string_view> single = single_text(v);
    const auto text = [&] { return single ? utf8_text(QByteArrayView(single->data(), qsizetype(single->size()))) : inner_text(v); };
    CellValue out;
    if (type == "str") {
        out.kind = CellValue::Kind::Text;
        out.text = decode_xml_escapes(text());
    } else if (type == "e") {
        out.kind = CellValue::Kind::Error;
        out.text = text();
    } else if (type == "d") {
        out.text = text();
        out.kind = strip(out.text).isEmpty() ? CellValue::Kind::Empty : CellValue::Kind::DateText;
    } else if (type == "b") {
        const QString t = text().trimmed();
        out.kind = t.isEmpty() ? CellValue::Kind::Empty : CellValue::Kind::Boolean;
        out.number = (t == QLatin1String("1") || t == QLatin1String("true")) ? 1 : 0;
    } else {
        const StoredNumber parsed = single && is_ascii(*single) ? parse_number_bytes(ascii_stripped(*single), &out)
                                                                : parse_number_cell(text(), &out);
        if (parsed == StoredNumber::Invalid)
            throw read.bad_cell(QStringLiteral("недопустимое число «%1»").arg(text().left(32)));
        if (parsed == StoredNumber::OutOfRange)
            throw read.bad_cell(QStringLiteral("число «%1» вне пределов допустимых чисел").arg(text().left(32)));
        if (out.kind == CellValue::Kind::Empty)
            return out;
        const NumberFormatKind kind = style >= 0 && style < xf_kinds.size() ? xf_kinds[style] : NumberFormatKind::Number;
        if (kind == NumberFormatKind::Date)
            out.kind = CellValue::Kind::DateTime;
        else if (kind == NumberFormatKind::Elapsed)
            out.kind = CellValue::Kind::Duration;
    }
    return out;
}

void XlsxWorkbook::Impl::read_cell(pugi::xml_node c, SheetRead& read) const {
    const std::string_view type = c.attribute("t").value();
    if (type == "inlineStr") {
        const pugi::xml_node is = child(c, "is");
        read.out.add_text(is ? string_item(is) : QString());
        return;
    }
    const pugi::xml_node v = child(c, "v");
    if (!v) {
        read.out.add_empty(1);
        return;
    }
    if (type == "s") {
        // A plain run of digits is the index as it stands; anything else is read as text.
        const std::optional<std::string_view> single = single_text(v);
        qlonglong i = -1;
        bool ok = false;
        if (single && !single->empty() && single->size() < 18 &&
            std::all_of(single->begin(), single->end(), [](char d) { return d >= '0' && d <= '9'; })) {
            i = 0;
            for (char d : *single)
                i = i * 10 + (d - '0');
            ok = true;
        }
        if (!ok)
            i = inner_text(v).trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= qlonglong(shared_spans.size()))
            throw read.bad_cell(QStringLiteral("ссылка на общую строку %1 вне таблицы строк").arg(inner_text(v).left(32)));
        const auto [start, size] = shared_spans[size_t(i)];
        read.out.add_shared(start, size);
        return;
    }
    read.out.add_text(cell_text(cell_value(type, c.attribute("s").as_int(0), v, read), read.table, date1904));
}

void XlsxWorkbook::Impl::begin_row(pugi::xml_node r, SheetRead& read) const {
    finish_row(read);
    int number = read.last_row + 1;
    if (const pugi::xml_attribute ra = r.attribute("r")) {
        bool ok = false;
        number = QByteArrayView(ra.value()).toInt(&ok);
        if (!ok || number < 1 || number > MAX_ROWS)
            throw read.bad(QStringLiteral("недопустимый номер строки «%1»").arg(shown(ra.value())));
    }
    if (number <= read.last_row)
        throw read.bad(QStringLiteral("строки идут не по порядку (строка %1)").arg(number));
    // Rows without numbers count on past the last row a sheet may have.
    if (number > MAX_ROWS)
        throw read.bad(QStringLiteral("недопустимый номер строки «%1»").arg(number));
    read.last_row = number;
    read.row_open = true;
    read.row_cells = 0;
}

void XlsxWorkbook::Impl::read_cells(pugi::xml_node r, SheetRead& read) const {
    const int number = read.last_row;
    each_child(r, "c", [&](pugi::xml_node c) {
        const int last_col = read.row_cells;
        int col = last_col + 1;
        if (const pugi::xml_attribute ca = c.attribute("r")) {
            int cell_row = 0;
            if (!parse_cell_ref(ca.value(), &cell_row, &col) || cell_row != number)
                throw read.bad(QStringLiteral("недопустимая ссылка на ячейку «%1»").arg(shown(ca.value())));
        }
        if (col > MAX_COLS)
            throw read.bad(QStringLiteral("в строке %1 больше %2 ячеек").arg(number).arg(MAX_COLS));
        read.cell_row = number;
        read.cell_col = col;
        if (col <= last_col)
            throw read.bad_cell(QStringLiteral("ячейки идут не по порядку"));
        read.cells_total += col - last_col;
        if (read.cells_total > limits.max_cells)
            throw read.bad(QStringLiteral("больше %1 ячеек").arg(limits.max_cells));
        if (last_col == 0)   // the rows the file leaves out before this one have no cells
            for (; read.rows_out < number - 1; ++read.rows_out)
                read.out.end_row();
        read.out.add_empty(col - 1 - last_col);
        read.row_cells = col;
        read_cell(c, read);
    });
}

void XlsxWorkbook::Impl::finish_row(SheetRead& read) {
    if (!read.row_open)
        return;
    read.row_open = false;
    if (read.row_cells > 0) {
        read.out.end_row();
        read.rows_out = read.last_row;
        read.widest = std::max(read.widest, read.row_cells);
    }
}

// `continued`: the first row goes on from the piece before.
void XlsxWorkbook::Impl::read_rows(pugi::xml_node data, bool continued, SheetRead& read) const {
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !is_local(r.name(), "row"))
            continue;
        if (!(continued && r == data.first_child()))
            begin_row(r, read);
        read_cells(r, read);
    }
}

void XlsxWorkbook::Impl::read_dimension(pugi::xml_node dim, SheetRead& read) const {
    std::string_view ref = dim.attribute("ref").value();
    const size_t colon = ref.find(':');
    if (colon != std::string_view::npos)
        ref = ref.substr(colon + 1);
    if (!parse_cell_ref(ref, &read.dim_last_row, &read.dim_last_col))
        throw read.bad(QStringLiteral("недопустимый диапазон «%1»").arg(shown(dim.attribute("ref").value())));
}

// The root of the sheet, whole or one piece of it (`continued` of its leading elements going on from
// the piece before): the first dimension and the rows of the first sheetData. A failed check is kept
// until the piece is read, the range's reported before the rows'; the pieces after it are not parsed.
void XlsxWorkbook::Impl::read_root(pugi::xml_node root, size_t continued, SheetRead& read) const {
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const bool goes_on = continued >= 2 && n == root.first_child();
        if (!goes_on && read.data == SheetRead::Data::Inside)
            read.data = SheetRead::Data::After;
        if (is_local(n.name(), "dimension") && !read.dimension_seen) {
            read.dimension_seen = true;
            try {
                read_dimension(n, read);
            } catch (const Error&) {
                read.dimension_failed = std::current_exception();
            }
        } else if (is_local(n.name(), "sheetData") && read.data == (goes_on ? SheetRead::Data::Inside : SheetRead::Data::Before)) {
            read.data = SheetRead::Data::Inside;
            if (read.rows_failed)
                continue;
            try {
                read_rows(n, goes_on && continued >= 3, read);
            } catch (const Error&) {
                read.rows_failed = std::current_exception();
            }
        }
    }
}

void XlsxWorkbook::Impl::read_whole(QByteArray& bytes, SheetRead& read) const {
    if (xml_node_bound(std::string_view(bytes.constData(), size_t(bytes.size()))) > MAX_TREE_NODES)
        throw read.bad(too_many_nodes());
    // Parsed in place: the unpacked part is the parser's buffer, so the sheet is held once.
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), PARSE_FLAGS);
    if (!parsed)
        throw read.bad(xml_error(parsed));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw read.bad(DOCTYPE_REFUSED);
    read_root(doc.document_element(), 0, read);
}

// The usual sheet is read in pieces, so that only one piece's tree is held at a time; a part of a
// shape the pieces do not follow is parsed whole, within a bound on its tree.
SheetRead XlsxWorkbook::Impl::read_sheet(qsizetype index, CellTextTable table) const {
    const QString name = sheet_parts.value(index);
    auto bytes = name.isEmpty() ? std::nullopt : part(name, limits.max_part_size);
    if (!bytes)
        throw Error(not_xlsx(QStringLiteral("нет данных листа «%1»").arg(titles.value(index))));
    const auto fresh = [&] { return SheetRead{titles.value(index), table, SheetTexts(shared)}; };
    SheetRead read = fresh();
    const XmlPiecesRead pieces = read_xml_pieces(std::string_view(bytes->constData(), size_t(bytes->size())), 3, PARSE_FLAGS,
                                                 [&](pugi::xml_node root, size_t continued) {
                                                     read_root(root, continued, read);
                                                     return !read.dimension_failed && !read.rows_failed;
                                                 });
    switch (pieces.scan) {
    case XmlPiecesRead::Scan::Doctype:
        throw read.bad(DOCTYPE_REFUSED);
    case XmlPiecesRead::Scan::TooComplex:
        throw read.bad(too_complex_element());
    case XmlPiecesRead::Scan::Unusual:
        read = fresh();
        read_whole(*bytes, read);
        break;
    case XmlPiecesRead::Scan::Read:
        if (!pieces.parsed)
            throw read.bad(xml_error(pieces.parsed));
    }
    finish_row(read);
    if (read.dimension_failed)
        std::rethrow_exception(read.dimension_failed);
    if (read.rows_failed)
        std::rethrow_exception(read.rows_failed);
    return read;
}

XlsxWorkbook::XlsxWorkbook() : d(std::make_unique<Impl>()) {}
XlsxWorkbook::~XlsxWorkbook() = default;

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open(const QString& path, const XlsxLimits& limits) {
    // Walked to by descriptor and read through that file alone; where the walk or the open stops,
    // its reason is the answer.
    std::expected<HeldFile, SourceRefusal> held = _open_import_source(path);
    if (!held)
        throw Error(held.error().reason);
    auto zr = zip::ZipReader::open(path, nullptr, held->reopener());
    if (!zr)
        throw Error(zr.error());
    std::unique_ptr<XlsxWorkbook> wb(new XlsxWorkbook);
    wb->d->limits = limits;
    wb->d->zip = std::move(*zr);
    wb->d->load();
    return wb;
}

const QStringList& XlsxWorkbook::sheet_titles() const { return d->titles; }
qsizetype XlsxWorkbook::active_sheet() const { return d->active; }
bool XlsxWorkbook::date1904() const { return d->date1904; }

SheetTexts XlsxWorkbook::rows(qsizetype sheet, CellTextTable table) const { return d->read_sheet(sheet, table).out; }

SheetTexts XlsxWorkbook::used_range_rows(qsizetype sheet, CellTextTable table) const {
    SheetRead read = d->read_sheet(sheet, table);
    if (read.dim_last_row == 0)
        return std::move(read.out);
    // Data beyond a stale recorded range is kept, never cut off.
    const int last_row = std::max(read.dim_last_row, read.rows_out);
    const int last_col = std::max(read.dim_last_col, read.widest);
    if (qint64(last_row) * last_col > d->limits.max_cells)
        throw Error(not_xlsx(QStringLiteral("лист «%1»: больше %2 ячеек").arg(d->titles.value(sheet)).arg(d->limits.max_cells)));
    for (qsizetype r = read.out.size(); r < last_row; ++r)
        read.out.end_row();
    read.out.pad_rows_to(last_col);
    return std::move(read.out);
}

SheetTexts read_xlsx_sheet_texts(const QString& path, const QString& preferred, const XlsxLimits& limits) {
    const auto wb = XlsxWorkbook::open(path, limits);
    const qsizetype found = wb->sheet_titles().indexOf(preferred);
    return wb->rows(found >= 0 ? found : wb->active_sheet(), CellTextTable::Whole);
}

SheetTexts read_xlsx_active_sheet_texts(const QString& path, const XlsxLimits& limits) {
    const auto wb = XlsxWorkbook::open(path, limits);
    return wb->used_range_rows(wb->active_sheet(), CellTextTable::ReadOnly);
}

} // namespace kolmo::tables
