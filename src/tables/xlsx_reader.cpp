#include "tables/xlsx_reader.h"

#include "app/error.h"
#include "library/zip_reader.h"

#include <QHash>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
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
            return QString::fromUtf8(a.value());
    return {};
}

// The relationship id attribute (r:id, whatever the prefix).
QString prefixed_attr(pugi::xml_node n, const char* wanted) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strchr(a.name(), ':') && is_local(a.name(), wanted))
            return QString::fromUtf8(a.value());
    return {};
}

// Text of an element and its descendants' character data, in order.
QString inner_text(pugi::xml_node n) {
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += QString::fromUtf8(c.value());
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

QString shown(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), 32))); }

struct SparseRow {
    int number = 0;   // from 1
    CellRow cells;    // from column A, gaps filled with empty cells
};

struct SheetData {
    QList<SparseRow> rows;
    int dim_last_row = 0;   // 0: no recorded used range
    int dim_last_col = 0;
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
    QStringList shared;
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
        return *bytes;
    }

    pugi::xml_document parse(const QByteArray& bytes, const QString& name) const {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                            pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single);
        if (!result)
            throw Error(not_xlsx(QStringLiteral("ошибка XML в части «%1» (%2)").arg(name, QString::fromUtf8(result.description()))));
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
    SheetData read_sheet(qsizetype index) const;
    CellValue cell_value(std::string_view type, int style, const QString& v, bool has_v, const QString& inline_text) const;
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
        if (shared.size() >= limits.max_cells)
            throw Error(not_xlsx(QStringLiteral("в таблице строк больше %1 строк").arg(limits.max_cells)));
        shared << string_item(si);
    });
}

CellValue XlsxWorkbook::Impl::cell_value(std::string_view type, int style, const QString& v, bool has_v,
                                         const QString& inline_text) const {
    CellValue out;
    if (type == "inlineStr") {
        out.kind = CellValue::Kind::Text;
        out.text = inline_text;
        return out;
    }
    if (!has_v)
        return out;
    if (type == "s") {
        bool ok = false;
        const qlonglong i = v.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= shared.size())
            throw Error(not_xlsx(QStringLiteral("ссылка на общую строку %1 вне таблицы строк").arg(v.left(32))));
        out.kind = CellValue::Kind::Text;
        out.text = shared[qsizetype(i)];
    } else if (type == "str" || type == "d") {
        out.kind = CellValue::Kind::Text;
        out.text = decode_xml_escapes(v);
    } else if (type == "e") {
        out.kind = CellValue::Kind::Error;
        out.text = v;
    } else if (type == "b") {
        out.kind = CellValue::Kind::Boolean;
        out.number = (v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true")) ? 1 : 0;
    } else {
        if (!parse_number_cell(v, &out))
            throw Error(not_xlsx(QStringLiteral("недопустимое число «%1» в ячейке").arg(v.left(32))));
        const NumberFormatKind kind = style >= 0 && style < xf_kinds.size() ? xf_kinds[style] : NumberFormatKind::Number;
        if (kind == NumberFormatKind::Date)
            out.kind = CellValue::Kind::DateTime;
        else if (kind == NumberFormatKind::Elapsed)
            out.kind = CellValue::Kind::Duration;
    }
    return out;
}

SheetData XlsxWorkbook::Impl::read_sheet(qsizetype index) const {
    const QString name = sheet_parts.value(index);
    auto bytes = name.isEmpty() ? std::nullopt : part(name, limits.max_part_size);
    if (!bytes)
        throw Error(not_xlsx(QStringLiteral("нет данных листа «%1»").arg(titles.value(index))));
    const auto bad = [&](const QString& why) { return Error(not_xlsx(QStringLiteral("лист «%1»: ").arg(titles.value(index)) + why)); };

    // Parsed in place: the unpacked part is the parser's buffer, so the sheet is held once.
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer_inplace(bytes->data(), size_t(bytes->size()),
                                                pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single);
    if (!parsed)
        throw bad(QStringLiteral("ошибка XML (%1)").arg(QString::fromUtf8(parsed.description())));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw bad(QStringLiteral("объявления DTD и сущностей не допускаются"));

    SheetData sheet;
    const pugi::xml_node root = doc.document_element();
    if (const pugi::xml_node dim = child(root, "dimension")) {
        std::string_view ref = dim.attribute("ref").value();
        const size_t colon = ref.find(':');
        if (colon != std::string_view::npos)
            ref = ref.substr(colon + 1);
        if (!parse_cell_ref(ref, &sheet.dim_last_row, &sheet.dim_last_col))
            throw bad(QStringLiteral("недопустимый диапазон «%1»").arg(shown(dim.attribute("ref").value())));
    }
    qsizetype cells_total = 0;
    int last_row = 0;
    each_child(child(root, "sheetData"), "row", [&](pugi::xml_node r) {
        int number = last_row + 1;
        if (const pugi::xml_attribute ra = r.attribute("r")) {
            bool ok = false;
            number = QByteArrayView(ra.value()).toInt(&ok);
            if (!ok || number < 1 || number > MAX_ROWS)
                throw bad(QStringLiteral("недопустимый номер строки «%1»").arg(shown(ra.value())));
        }
        if (number <= last_row)
            throw bad(QStringLiteral("строки идут не по порядку (строка %1)").arg(number));
        last_row = number;
        SparseRow row{number, {}};
        int last_col = 0;
        each_child(r, "c", [&](pugi::xml_node c) {
            int col = last_col + 1;
            if (const pugi::xml_attribute ca = c.attribute("r")) {
                int cell_row = 0;
                if (!parse_cell_ref(ca.value(), &cell_row, &col) || cell_row != number)
                    throw bad(QStringLiteral("недопустимая ссылка на ячейку «%1»").arg(shown(ca.value())));
            }
            if (col <= last_col || col > MAX_COLS)
                throw bad(QStringLiteral("ячейки идут не по порядку (строка %1)").arg(number));
            last_col = col;
            cells_total += col - row.cells.size();
            if (cells_total > limits.max_cells)
                throw bad(QStringLiteral("больше %1 ячеек").arg(limits.max_cells));
            const pugi::xml_node v = child(c, "v");
            const pugi::xml_node is = child(c, "is");
            row.cells.resize(col - 1);
            row.cells.append(cell_value(c.attribute("t").value(), c.attribute("s").as_int(0),
                                        v ? inner_text(v) : QString(), bool(v), is ? string_item(is) : QString()));
        });
        if (!row.cells.isEmpty())
            sheet.rows.append(std::move(row));
    });
    return sheet;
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

namespace {
// Row n of the sheet at index n - 1; rows the file leaves out have no cells.
QList<CellRow> by_row_number(SheetData& data) {
    QList<CellRow> out;
    if (!data.rows.isEmpty())
        out.resize(data.rows.last().number);
    for (SparseRow& r : data.rows)
        out[r.number - 1] = std::move(r.cells);
    return out;
}
} // namespace

QList<CellRow> XlsxWorkbook::rows(qsizetype sheet) const {
    SheetData data = d->read_sheet(sheet);
    return by_row_number(data);
}

QList<CellRow> XlsxWorkbook::used_range_rows(qsizetype sheet) const {
    SheetData data = d->read_sheet(sheet);
    if (data.dim_last_row == 0)
        return by_row_number(data);
    // Data beyond a stale recorded range is kept, never cut off.
    int last_row = data.dim_last_row, last_col = data.dim_last_col;
    for (const SparseRow& r : data.rows) {
        last_row = std::max(last_row, r.number);
        last_col = std::max(last_col, int(r.cells.size()));
    }
    if (qint64(last_row) * last_col > d->limits.max_cells)
        throw Error(not_xlsx(QStringLiteral("лист «%1»: больше %2 ячеек").arg(d->titles.value(sheet)).arg(d->limits.max_cells)));
    QList<CellRow> out = by_row_number(data);
    out.resize(last_row);
    for (CellRow& r : out)
        r.resize(last_col);
    return out;
}

namespace {
QList<QStringList> to_texts(const QList<CellRow>& rows, CellTextTable table, bool date1904) {
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const CellRow& r : rows) {
        QStringList texts;
        texts.reserve(r.size());
        for (const CellValue& v : r)
            texts << cell_text(v, table, date1904);
        out << std::move(texts);
    }
    return out;
}
} // namespace

QList<QStringList> read_xlsx_sheet_texts(const QString& path, const QString& preferred, const XlsxLimits& limits) {
    const auto wb = XlsxWorkbook::open(path, limits);
    const qsizetype found = wb->sheet_titles().indexOf(preferred);
    return to_texts(wb->rows(found >= 0 ? found : wb->active_sheet()), CellTextTable::Whole, wb->date1904());
}

QList<QStringList> read_xlsx_active_sheet_texts(const QString& path, const XlsxLimits& limits) {
    const auto wb = XlsxWorkbook::open(path, limits);
    return to_texts(wb->used_range_rows(wb->active_sheet()), CellTextTable::ReadOnly, wb->date1904());
}

} // namespace kolmo::tables
