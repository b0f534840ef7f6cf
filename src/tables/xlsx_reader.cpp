#include "tables/xlsx_reader.h"

#include "app/error.h"
#include "app/text.h"
#include "library/xml_status_text.h"
#include "library/xml_transcode.h"
#include "library/zip_reader.h"

#include <QHash>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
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

// A part declared in another encoding than UTF-8 or UTF-16 (windows-1251, say) as UTF-8 without its
// declaration, which the parser would otherwise take at its word or not at all; the parser reads
// UTF-8 and UTF-16 itself.
QByteArray utf8_part(QByteArray bytes, const QString& name) {
    const QByteArray declared = xml::declared_encoding(bytes).toLower();
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8" || declared == "us-ascii" || declared == "ascii" ||
        declared.startsWith("utf-16"))
        return bytes;
    auto utf8 = xml::xml_to_utf8(std::move(bytes));
    if (!utf8)
        throw Error(not_xlsx(QStringLiteral("часть «%1»: %2").arg(name, utf8.error())));
    if (utf8->startsWith("<?xml"))
        utf8->remove(0, utf8->indexOf("?>") + 2);
    return *std::move(utf8);
}

constexpr unsigned PARSE_FLAGS = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;

// Where the rows of a sheet lie in its XML, as a plain scan of the tags finds them: the content
// of the root's first sheetData, cut into pieces of whole elements. Nothing when the part holds
// anything the scan does not follow (comments, CDATA, processing instructions, declarations, a
// NUL, another encoding than UTF-8, a "<" in an attribute): such a part is parsed whole.
struct SheetLayout {
    size_t data_tag = 0;             // the "<" of the sheetData start tag
    size_t data_begin = 0, data_end = 0;
    std::vector<size_t> cuts;        // piece boundaries inside the data, ascending
};

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool utf8_declaration(std::string_view decl) {
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return true;
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos)
        return false;
    const size_t end = decl.find(decl[q], q + 1);
    if (end == std::string_view::npos)
        return false;
    const QByteArray name = QByteArray(decl.data() + q + 1, qsizetype(end - q - 1)).toLower();
    return name == "utf-8" || name == "utf8";
}

std::optional<SheetLayout> scan_sheet(std::string_view xml) {
    constexpr size_t PIECE = size_t(1) << 20;
    if (xml.find('\0') != std::string_view::npos)
        return std::nullopt;
    size_t i = xml.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (xml.substr(i).starts_with("<?xml")) {
        const size_t end = xml.find("?>", i);
        if (end == std::string_view::npos || !utf8_declaration(xml.substr(i, end - i)))
            return std::nullopt;
        i = end + 2;
    }
    SheetLayout layout;
    int depth = 0;
    bool root_seen = false, found = false, inside = false;
    size_t last_cut = 0;
    for (;;) {
        const size_t at = xml.find('<', i);
        if (at == std::string_view::npos)
            break;
        if (at + 1 >= xml.size() || xml[at + 1] == '!' || xml[at + 1] == '?')
            return std::nullopt;
        if (xml[at + 1] == '/') {
            const size_t gt = xml.find('>', at);
            if (gt == std::string_view::npos || depth == 0 || xml.substr(at + 1, gt - at - 1).find('<') != std::string_view::npos)
                return std::nullopt;
            if (--depth == 1 && inside) {
                layout.data_end = at;
                inside = false;
            }
            i = gt + 1;
            continue;
        }
        size_t j = at + 1;
        while (j < xml.size() && !is_xml_space(xml[j]) && xml[j] != '/' && xml[j] != '>' && xml[j] != '<')
            ++j;
        const std::string_view name = xml.substr(at + 1, j - at - 1);
        if (name.empty())
            return std::nullopt;
        for (;; ++j) {
            if (j >= xml.size() || xml[j] == '<')
                return std::nullopt;
            if (xml[j] == '"' || xml[j] == '\'') {
                const size_t close = xml.find(xml[j], j + 1);
                if (close == std::string_view::npos || xml.substr(j, close - j).find('<') != std::string_view::npos)
                    return std::nullopt;
                j = close;
                continue;
            }
            if (xml[j] == '>')
                break;
        }
        const bool empty = xml[j - 1] == '/';
        if (depth == 0) {
            if (root_seen)
                return std::nullopt;
            root_seen = true;
        }
        if (inside && depth == 2 && at - last_cut >= PIECE) {
            layout.cuts.push_back(at);
            last_cut = at;
        }
        if (depth == 1 && !found) {
            const size_t colon = name.rfind(':');
            if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == "sheetData") {
                found = true;
                layout.data_tag = at;
                layout.data_begin = layout.data_end = j + 1;
                inside = !empty;
                last_cut = j + 1;
            }
        }
        if (!empty)
            ++depth;
        i = j + 1;
    }
    if (!found || inside || depth != 0)
        return std::nullopt;
    return layout;
}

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
    std::vector<std::pair<qsizetype, qsizetype>> shared_spans;   // start and size in `shared`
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
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), PARSE_FLAGS);
        if (!result)
            throw Error(not_xlsx(QStringLiteral("ошибка XML в части «%1» (%2)").arg(name, xml::xml_status_text(result.status))));
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_doctype)
                throw Error(not_xlsx(QStringLiteral("часть «%1» содержит объявление DTD").arg(name)));
        return doc;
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
    SheetRead read_sheet(qsizetype index, CellTextTable table) const;
    bool read_in_pieces(std::string_view xml, SheetRead& read) const;
    void read_whole(QByteArray& bytes, SheetRead& read) const;
    void read_dimension(pugi::xml_node root, SheetRead& read) const;
    void read_row(pugi::xml_node r, SheetRead& read) const;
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

void XlsxWorkbook::Impl::load_shared(const QString& name) {
    const auto bytes = part(name, limits.max_part_size);
    if (!bytes)
        return;
    const pugi::xml_document doc = parse(*bytes, name);
    each_child(doc.document_element(), "si", [&](pugi::xml_node si) {
        if (qsizetype(shared_spans.size()) >= limits.max_cells)
            throw Error(not_xlsx(QStringLiteral("в таблице строк больше %1 строк").arg(limits.max_cells)));
        const QString text = string_item(si);
        shared_spans.emplace_back(shared.size(), text.size());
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

void XlsxWorkbook::Impl::read_row(pugi::xml_node r, SheetRead& read) const {
    int number = read.last_row + 1;
    if (const pugi::xml_attribute ra = r.attribute("r")) {
        bool ok = false;
        number = QByteArrayView(ra.value()).toInt(&ok);
        if (!ok || number < 1 || number > MAX_ROWS)
            throw read.bad(QStringLiteral("недопустимый номер строки «%1»").arg(shown(ra.value())));
    }
    if (number <= read.last_row)
        throw read.bad(QStringLiteral("строки идут не по порядку (строка %1)").arg(number));
    read.last_row = number;
    int last_col = 0;
    each_child(r, "c", [&](pugi::xml_node c) {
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
        last_col = col;
        read_cell(c, read);
    });
    if (last_col > 0) {
        read.out.end_row();
        read.rows_out = number;
        read.widest = std::max(read.widest, last_col);
    }
}

void XlsxWorkbook::Impl::read_dimension(pugi::xml_node root, SheetRead& read) const {
    const pugi::xml_node dim = child(root, "dimension");
    if (!dim)
        return;
    std::string_view ref = dim.attribute("ref").value();
    const size_t colon = ref.find(':');
    if (colon != std::string_view::npos)
        ref = ref.substr(colon + 1);
    if (!parse_cell_ref(ref, &read.dim_last_row, &read.dim_last_col))
        throw read.bad(QStringLiteral("недопустимый диапазон «%1»").arg(shown(dim.attribute("ref").value())));
}

// The usual sheet without its whole tree: the part less its rows is parsed, then the rows piece by
// piece, so that only one piece's tree is held at a time. A check that fails is reported only once
// every piece has parsed, as the whole parse reports a damaged part first. False when the part is
// not of the usual shape or does not parse: then it is read whole, which tells what is wrong.
bool XlsxWorkbook::Impl::read_in_pieces(std::string_view xml, SheetRead& read) const {
    const std::optional<SheetLayout> layout = scan_sheet(xml);
    if (!layout)
        return false;
    std::exception_ptr failed;
    {
        std::string outline;
        outline.reserve(xml.size() - (layout->data_end - layout->data_begin));
        outline.append(xml.substr(0, layout->data_begin)).append(xml.substr(layout->data_end));
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(outline.data(), outline.size(), PARSE_FLAGS))
            return false;
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node data = child(root, "sheetData");
        // The scan and the parser must agree on which element holds the rows.
        if (!data || data.first_child() || size_t(data.offset_debug()) != layout->data_tag + 1)
            return false;
        try {
            read_dimension(root, read);
        } catch (const Error&) {
            failed = std::current_exception();
        }
    }
    std::vector<size_t> bounds{layout->data_begin};
    bounds.insert(bounds.end(), layout->cuts.begin(), layout->cuts.end());
    bounds.push_back(layout->data_end);
    std::string piece;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        piece.assign("<p>").append(xml.substr(bounds[k], bounds[k + 1] - bounds[k])).append("</p>");
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(piece.data(), piece.size(), PARSE_FLAGS, pugi::encoding_utf8))
            return false;
        if (failed)
            continue;
        try {
            each_child(doc.document_element(), "row", [&](pugi::xml_node r) { read_row(r, read); });
        } catch (const Error&) {
            failed = std::current_exception();
        }
    }
    if (failed)
        std::rethrow_exception(failed);
    return true;
}

void XlsxWorkbook::Impl::read_whole(QByteArray& bytes, SheetRead& read) const {
    // Parsed in place: the unpacked part is the parser's buffer, so the sheet is held once.
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer_inplace(bytes.data(), size_t(bytes.size()), PARSE_FLAGS);
    if (!parsed)
        throw read.bad(QStringLiteral("ошибка XML (%1)").arg(xml::xml_status_text(parsed.status)));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw read.bad(QStringLiteral("объявления DTD и сущностей не допускаются"));
    const pugi::xml_node root = doc.document_element();
    read_dimension(root, read);
    each_child(child(root, "sheetData"), "row", [&](pugi::xml_node r) { read_row(r, read); });
}

SheetRead XlsxWorkbook::Impl::read_sheet(qsizetype index, CellTextTable table) const {
    const QString name = sheet_parts.value(index);
    auto bytes = name.isEmpty() ? std::nullopt : part(name, limits.max_part_size);
    if (!bytes)
        throw Error(not_xlsx(QStringLiteral("нет данных листа «%1»").arg(titles.value(index))));
    const auto fresh = [&] {
        SheetRead read{titles.value(index), table, SheetTexts(shared)};
        return read;
    };
    SheetRead read = fresh();
    if (!read_in_pieces(std::string_view(bytes->constData(), size_t(bytes->size())), read)) {
        read = fresh();
        read_whole(*bytes, read);
    }
    return read;
}

XlsxWorkbook::XlsxWorkbook() : d(std::make_unique<Impl>()) {}
XlsxWorkbook::~XlsxWorkbook() = default;

std::unique_ptr<XlsxWorkbook> XlsxWorkbook::open(const QString& path, const XlsxLimits& limits) {
    auto zr = zip::ZipReader::open(path);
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
