#include "models3d/mesh_import.h"

#include "app/error.h"
#include "app/text.h"
#include "files/model_file_read.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace kolmo {

namespace {

// Equal coordinates (0 and −0 alike) share one vertex; a NaN never equals anything.
struct VertexKeyHash {
    size_t operator()(const MeshVertex& v) const {
        size_t h = 0;
        for (double c : v)
            h = h * 1000003u ^ std::hash<std::uint64_t>()(std::bit_cast<std::uint64_t>(c == 0 ? 0.0 : c));
        return h;
    }
};

class VertexMerger {
public:
    explicit VertexMerger(ImportedMesh& mesh) : mesh_(mesh) {}
    int add(const MeshVertex& v) {
        const bool has_nan = std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
        if (!has_nan) {
            const auto found = map_.find(v);
            if (found != map_.end())
                return found->second;
        }
        const int index = int(mesh_.vertices.size());
        mesh_.vertices.push_back(v);
        if (!has_nan)
            map_.emplace(v, index);
        return index;
    }

private:
    ImportedMesh& mesh_;
    std::unordered_map<MeshVertex, int, VertexKeyHash> map_;
};

bool is_stl_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text readers scan bytes: a line of ASCII alone is split and read in place, any other line is
// decoded and read as text, with the same rules. Splitting the bytes gives the lines of the decoded
// text, since no byte below 0x80 is ever part of a longer UTF-8 sequence.
enum class LineBreaks { Stl, Obj };

// Length of the line break at data[i] (CR LF counts as one), 0 when none. The STL reader's breaks
// are the text's line boundaries (LF, CR, VT, FF, U+001C..U+001E, U+0085, U+2028, U+2029); the OBJ
// reader's LF and CR alone.
qsizetype line_break_at(QByteArrayView data, qsizetype i, LineBreaks breaks) {
    const auto c = uchar(data[i]);
    const bool more = i + 1 < data.size();
    if (c == '\r')
        return more && data[i + 1] == '\n' ? 2 : 1;
    if (c == '\n')
        return 1;
    if (breaks == LineBreaks::Obj)
        return 0;
    if (c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E))
        return 1;
    if (c == 0xC2 && more && uchar(data[i + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && i + 2 < data.size() && uchar(data[i + 1]) == 0x80 &&
        (uchar(data[i + 2]) == 0xA8 || uchar(data[i + 2]) == 0xA9))
        return 3;
    return 0;
}

// Calls line(bytes) for every line of data, the break left out; the last one may be empty.
template <class Fn>
void for_each_line(QByteArrayView data, LineBreaks breaks, Fn&& line) {
    qsizetype begin = 0;
    for (qsizetype i = 0; i < data.size();) {
        const qsizetype n = line_break_at(data, i, breaks);
        if (n == 0) {
            ++i;
            continue;
        }
        line(data.sliced(begin, i - begin));
        i += n;
        begin = i;
    }
    line(data.sliced(begin));
}

bool is_ascii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

QByteArrayView strip_ascii(QByteArrayView s) {
    while (!s.isEmpty() && is_ascii_space(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && is_ascii_space(s.back()))
        s.chop(1);
    return s;
}

// The white-space separated fields of an ASCII line, into a reused list.
void split_ascii(QByteArrayView s, std::vector<QByteArrayView>& fields) {
    fields.clear();
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_ascii_space(s[i]))
            ++i;
        const qsizetype start = i;
        while (i < s.size() && !is_ascii_space(s[i]))
            ++i;
        if (i > start)
            fields.push_back(s.sliced(start, i - start));
    }
}

std::optional<double> number_of(QByteArrayView field) { return parse_real_latin1(field); }
std::optional<double> number_of(const QString& field) { return parse_real(field); }

// Reads the text lines of data: ASCII ones as byte fields, others decoded and split as text. read
// gets the fields and a function giving the trimmed line's text (for messages); wanted tells by the
// trimmed line's start whether a line is read at all.
template <class Decode, class Wanted, class Read>
void read_lines(QByteArrayView data, LineBreaks breaks, Decode&& decode, Wanted&& wanted, Read&& read) {
    std::vector<QByteArrayView> byte_fields;
    for_each_line(data, breaks, [&](QByteArrayView bytes) {
        if (is_ascii(bytes)) {
            const QByteArrayView line = strip_ascii(bytes);
            if (!wanted(line))
                return;
            split_ascii(line, byte_fields);
            read(byte_fields, [&] { return QString::fromLatin1(line); });
            return;
        }
        const QString line = strip(decode(bytes));
        if (!wanted(line))
            return;
        read(split_ws(line), [&] { return line; });
    });
}

ImportedMesh read_text_stl(QByteArrayView data) {
    ImportedMesh mesh;
    VertexMerger merger(mesh);
    MeshTriangle tri{};
    int corners = 0;
    read_lines(
        data, LineBreaks::Stl, [](QByteArrayView bytes) { return QString::fromUtf8(bytes); },
        [](const auto& line) { return line.startsWith("vertex "); },
        [&](const auto& fields, const auto& line_text) {
            const auto number = [&](int i) {
                const std::optional<double> v = number_of(*std::next(fields.begin(), i));
                if (!v)
                    throw Error(QStringLiteral("Некорректная вершина STL: ") + line_text());
                return *v;
            };
            if (fields.size() < 4)
                throw Error(QStringLiteral("Некорректная вершина STL: ") + line_text());
            tri[corners++] = merger.add({number(1), number(2), number(3)});
            if (corners == 3) {
                mesh.faces.push_back(tri);
                corners = 0;
            }
        });
    return mesh;
}

ImportedMesh read_binary_stl(QByteArrayView data) {
    const QString cut = QStringLiteral("Файл STL обрывается раньше, чем заявлено в заголовке");
    if (data.size() < 84)
        throw Error(cut);
    const quint64 count = qFromLittleEndian<std::uint32_t>(data.data() + 80);
    // The last record may lack its attribute word.
    if (count > 0 && quint64(data.size()) < 84 + 50 * count - 2)
        throw Error(cut);
    ImportedMesh mesh;
    VertexMerger merger(mesh);
    mesh.faces.reserve(size_t(count));
    for (quint64 t = 0; t < count; ++t) {
        const char* record = data.data() + 84 + 50 * t;
        MeshTriangle tri{};
        for (int c = 0; c < 3; ++c) {
            const char* at = record + 12 + 12 * c;
            tri[c] = merger.add({qFromLittleEndian<float>(at), qFromLittleEndian<float>(at + 4),
                                 qFromLittleEndian<float>(at + 8)});
        }
        mesh.faces.push_back(tri);
    }
    return mesh;
}

// The vertex number of a face corner: nothing when it is no integer; a number too large for any
// index stands as one out of range.
std::optional<qint64> obj_vertex_number(QByteArrayView text) {
    QByteArrayView digits = text;
    if (digits.startsWith('+') || digits.startsWith('-'))
        digits = digits.sliced(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const char* first = text.data() + (text.startsWith('+') ? 1 : 0);
    qint64 v = 0;
    const auto r = std::from_chars(first, text.data() + text.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return text.startsWith('-') ? std::numeric_limits<qint64>::min() / 2 : std::numeric_limits<qint64>::max() / 2;
    return v;
}

// A decoded field holds a number only when it is ASCII.
std::optional<qint64> obj_vertex_number(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return std::nullopt;
    return obj_vertex_number(QByteArrayView(text.toLatin1()));
}

} // namespace

ImportedMesh _read_stl_mesh(QByteArrayView data) {
    const QByteArrayView header = data.first(std::min<qsizetype>(80, data.size()));
    qsizetype lead = 0;
    while (lead < header.size() && is_stl_space(header[lead]))
        ++lead;
    // A binary header may begin with "solid" too: one with a zero byte is binary.
    const bool text = header.sliced(lead).startsWith("solid") && !header.contains('\0');
    ImportedMesh mesh = text ? read_text_stl(data) : read_binary_stl(data);
    if (text && mesh.faces.empty() && data.size() >= 84 &&
        quint64(data.size()) == 84 + 50 * quint64(qFromLittleEndian<std::uint32_t>(data.data() + 80)))
        mesh = read_binary_stl(data);
    if (mesh.vertices.empty() || mesh.faces.empty())
        throw Error(QStringLiteral("STL файл не содержит геометрии"));
    return mesh;
}

ImportedMesh _read_obj_mesh(QByteArrayView data) {
    std::vector<MeshVertex> raw_verts;
    std::vector<std::array<qint64, 3>> raw_faces;
    std::vector<qint64> idx;
    // A byte-order mark stays the first character of the first line.
    const auto decode = [](QByteArrayView bytes) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(bytes));
    };
    const auto wanted = [](const auto& line) { return !line.isEmpty() && !line.startsWith('#'); };
    read_lines(data, LineBreaks::Obj, decode, wanted, [&](const auto& fields, const auto&) {
        if (fields.size() < 4)
            return;
        const auto& keyword = fields.front();
        if (keyword == "v") {
            const auto x = number_of(*std::next(fields.begin(), 1)), y = number_of(*std::next(fields.begin(), 2)),
                       z = number_of(*std::next(fields.begin(), 3));
            if (x && y && z)
                raw_verts.push_back({*x, *y, *z});
        } else if (keyword == "f") {
            idx.clear();
            const qint64 count = qint64(raw_verts.size());
            for (auto it = std::next(fields.begin()); it != fields.end(); ++it) {
                const auto& field = *it;
                const qsizetype slash = field.indexOf('/');
                const std::optional<qint64> vi = obj_vertex_number(slash < 0 ? field : field.first(slash));
                if (vi)
                    idx.push_back(*vi > 0 ? *vi - 1 : count + *vi);
            }
            for (size_t k = 1; k + 1 < idx.size(); ++k) {
                const std::array<qint64, 3> tri{idx[0], idx[k], idx[k + 1]};
                if (std::all_of(tri.begin(), tri.end(), [&](qint64 v) { return v >= 0 && v < count; }))
                    raw_faces.push_back(tri);
            }
        }
    });
    if (raw_verts.empty() || raw_faces.empty())
        throw Error(QStringLiteral("OBJ файл не содержит геометрии (вершин или граней)"));

    std::vector<qint64> used;
    used.reserve(raw_faces.size() * 3);
    for (const auto& tri : raw_faces)
        used.insert(used.end(), tri.begin(), tri.end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::unordered_map<qint64, int> remap;
    ImportedMesh mesh;
    mesh.vertices.reserve(used.size());
    for (qint64 index : used) {
        remap.emplace(index, int(mesh.vertices.size()));
        mesh.vertices.push_back(raw_verts[size_t(index)]);
    }
    mesh.faces.reserve(raw_faces.size());
    for (const auto& tri : raw_faces)
        mesh.faces.push_back({remap.at(tri[0]), remap.at(tri[1]), remap.at(tri[2])});
    return mesh;
}

QString _convert_stl_to_3ds(const QString& stl_path, bool center) {
    ImportedMesh mesh = _read_stl_mesh(model_file_bytes(stl_path));
    return _write_minimal_3ds(std::move(mesh.vertices), mesh.faces, center);
}

QString _convert_obj_to_3ds(const QString& obj_path, bool center) {
    ImportedMesh mesh = _read_obj_mesh(model_file_bytes(obj_path));
    return _write_minimal_3ds(std::move(mesh.vertices), mesh.faces, center);
}

} // namespace kolmo
