#include "models3d/mesh_import.h"

#include "app/error.h"
#include "app/text.h"
#include "library/file_errors.h"

#include <QFile>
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

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OsError(file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OsError(file.errorString());
    return data;
}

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

// Line boundaries of a text STL: LF, CR LF, CR and the rarer ones.
bool is_line_break(QChar c) {
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

double stl_number(const QString& field, const QString& line) {
    const std::optional<double> v = parse_real(field);
    if (!v)
        throw Error(QStringLiteral("Некорректная вершина STL: ") + line);
    return *v;
}

ImportedMesh read_text_stl(QByteArrayView data) {
    ImportedMesh mesh;
    VertexMerger merger(mesh);
    const QString text = QString::fromUtf8(data);
    MeshTriangle tri{};
    int corners = 0;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i]))
            continue;
        const QString line = strip(QStringView(text).mid(begin, i - begin));
        if (i < text.size() && text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        begin = i + 1;
        if (!line.startsWith(QLatin1String("vertex ")))
            continue;
        const QStringList fields = split_ws(line);
        if (fields.size() < 4)
            throw Error(QStringLiteral("Некорректная вершина STL: ") + line);
        tri[corners++] = merger.add({stl_number(fields[1], line), stl_number(fields[2], line), stl_number(fields[3], line)});
        if (corners == 3) {
            mesh.faces.push_back(tri);
            corners = 0;
        }
    }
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

std::optional<double> obj_number(const QString& field) { return parse_real(field); }

// The vertex number of a face corner: nothing when it is no integer; a number too large for any
// index stands as one out of range.
std::optional<qint64> obj_vertex_number(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const QByteArray latin = text.toLatin1();
    const char* first = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    qint64 v = 0;
    const auto r = std::from_chars(first, latin.constData() + latin.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return text.startsWith(u'-') ? std::numeric_limits<qint64>::min() / 2 : std::numeric_limits<qint64>::max() / 2;
    return v;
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
    // A byte-order mark stays the first character of the first line.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(data);
    std::vector<MeshVertex> raw_verts;
    std::vector<std::array<qint64, 3>> raw_faces;
    std::vector<qint64> idx;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
            continue;
        const QString line = strip(QStringView(text).mid(begin, i - begin));
        if (i < text.size() && text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        begin = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = split_ws(line);
        if (fields.size() < 4)
            continue;
        if (fields[0] == QLatin1String("v")) {
            const auto x = obj_number(fields[1]), y = obj_number(fields[2]), z = obj_number(fields[3]);
            if (x && y && z)
                raw_verts.push_back({*x, *y, *z});
        } else if (fields[0] == QLatin1String("f")) {
            idx.clear();
            const qint64 count = qint64(raw_verts.size());
            for (qsizetype f = 1; f < fields.size(); ++f) {
                const qsizetype slash = fields[f].indexOf(QLatin1Char('/'));
                const std::optional<qint64> vi = obj_vertex_number(QStringView(fields[f]).left(slash < 0 ? fields[f].size() : slash));
                if (vi)
                    idx.push_back(*vi > 0 ? *vi - 1 : count + *vi);
            }
            for (size_t k = 1; k + 1 < idx.size(); ++k) {
                const std::array<qint64, 3> tri{idx[0], idx[k], idx[k + 1]};
                if (std::all_of(tri.begin(), tri.end(), [&](qint64 v) { return v >= 0 && v < count; }))
                    raw_faces.push_back(tri);
            }
        }
    }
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
    ImportedMesh mesh = _read_stl_mesh(read_whole(stl_path));
    return _write_minimal_3ds(std::move(mesh.vertices), mesh.faces, center);
}

QString _convert_obj_to_3ds(const QString& obj_path, bool center) {
    ImportedMesh mesh = _read_obj_mesh(read_whole(obj_path));
    return _write_minimal_3ds(std::move(mesh.vertices), mesh.faces, center);
}

} // namespace kolmo
