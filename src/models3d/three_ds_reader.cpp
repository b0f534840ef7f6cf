/*
 * Parses a 3DS byte buffer into one merged mesh with a colour per face. read_3ds checks the main
 * header, then ThreeDsParse descends through nested walks: editor section, objects and materials,
 * meshes, and their vertex, face and axis records. Each accepted mesh is stored as its own part,
 * with indices already shifted by the running offset and face_offset. Materials are only collected
 * by name during the walk, and finish joins them to faces afterwards, so a material may stand
 * before or after the objects using it. finish moves the collected state out, so it is called
 * once, after parse_main.
 */
#include "models3d/three_ds_reader.h"

#include "app/error.h"
#include "library/console.h"
#include "models3d/three_ds_chunks.h"
#include "models3d/three_ds_numbers.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace kolmo {
namespace {

using namespace three_ds;

// Twelve consecutive floats of the file, widened to double: nine for the rows, then three for the
// origin.
struct LocalAxis {
    std::array<Point3d, 3> rot;   // rows: local X, Y, Z axes
    Point3d origin;
};

// A face index and the material it names; names are interned per read, so a pair is 8 bytes
// however long the name.
struct FaceMaterial {
    // Numbered across the whole model, that is, after face_offset has been added.
    std::int32_t face;
    std::int32_t name;
};

// A pair as one face list states it: the face number counts from the start of its own mesh until
// parse_trimesh shifts it.
struct LocalFaceMaterial {
    std::uint16_t face;
    std::int32_t name;
};

// Face indices are 32-bit signed in the result; a model whose counts would not fit is refused
// rather than wrapped.
constexpr qint64 MAX_SHIFTED_INDEX = std::numeric_limits<std::int32_t>::max();
// Face records store 16-bit indices, so 65535 is the largest number a single mesh can add to an
// offset.
constexpr qint64 MAX_LOCAL_INDEX = std::numeric_limits<std::uint16_t>::max();

// The state of one read of one file. Every walk follows the same rule: a header that does not fit
// or a length below 6 ends that level; a child's end is taken as declared, not clamped.
class ThreeDsParse {
public:
    // Keeps a view and copies nothing, so the bytes must outlive the parse.
    explicit ThreeDsParse(QByteArrayView bytes) : data(bytes) {}

    void parse_main(qint64 pos, qint64 end) {
        walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
            if (h.chunk_id == CHUNK_3D_EDITOR)
                parse_editor(h.header_end, chunk_end);
        });
    }

    ThreeDsModel finish(const std::array<float, 3>& default_rgb);

private:
    // Visits the sibling chunks between pos and end. A callback returning bool can stop the level
    // early with false; one returning void sees them all. The minimum length of 6 also guarantees
    // that pos advances, so a zero length cannot loop for ever.
    template <class OnChild>
    void walk(qint64 pos, qint64 end, OnChild&& on_child) {
        while (pos < end) {
            const std::optional<ChunkHeader> h = read_chunk(data, pos);
            if (!h || h->chunk_len < 6)
                return;
            // Computed from the header's start because the length includes the header. It may lie
            // beyond the parent or the data; read_chunk then finds no header at the next step and
            // the walk ends.
            const qint64 chunk_end = pos + qint64(h->chunk_len);
            if constexpr (std::is_same_v<std::invoke_result_t<OnChild, const ChunkHeader&, qint64>, bool>) {
                if (!on_child(*h, chunk_end))
                    return;
            } else {
                on_child(*h, chunk_end);
            }
            pos = chunk_end;
        }
    }

    void parse_editor(qint64 pos, qint64 end) {
        walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
            if (h.chunk_id == CHUNK_OBJECT)
                parse_object(h.header_end, chunk_end);
            else if (h.chunk_id == CHUNK_MAT_ENTRY)
                parse_material(h.header_end, chunk_end);
        });
    }

    void parse_object(qint64 pos, qint64 end);
    std::optional<std::vector<Vertex3f>> parse_trimesh_vertices_only(qint64 pos, qint64 end);
    void parse_trimesh(qint64 pos, qint64 end);
    std::optional<LocalAxis> parse_local_axis(qint64 pos, qint64 end) const;
    std::vector<Vertex3f> parse_vertices(qint64 pos, qint64 end) const;
    std::pair<std::vector<Face3i>, std::vector<LocalFaceMaterial>> parse_faces_chunk(qint64 pos, qint64 end);
    void parse_material(qint64 pos, qint64 end);
    std::optional<std::array<double, 3>> parse_color(const ChunkHeader& h, qint64 chunk_end) const;
    // Returns the id of a name, which is its index in names_; equal names share one id.
    std::int32_t intern(const QString& name);

    // Room for records of `size` bytes from pos, bounded by the declared end and by the data, so
    // memory never follows a declared count further than the bytes can back it.
    qint64 records_that_fit(qint64 pos, qint64 end, qint64 size, qint64 count) const {
        // With 120 bytes of room, 12-byte records and a declared count of 65535, this gives 10. A
        // negative room clamps to 0.
        const qint64 room = std::min<qint64>(end, data.size()) - pos;
        return std::clamp<qint64>(room / size, 0, count);
    }

    QByteArrayView data;
    // One entry per accepted mesh, in step with faces_list: parse_trimesh appends to both or to
    // neither.
    std::vector<std::vector<Vertex3f>> vertices_list;
    std::vector<std::vector<Face3i>> faces_list;
    std::vector<FaceMaterial> face_materials;
    // Vertices accepted so far, which is the shift for the next mesh's indices; face_offset is the
    // same for faces. Both equal the summed sizes of their lists.
    qint64 offset = 0;
    qint64 face_offset = 0;
    // Diffuse colour by material name; a later entry of the same name replaces the earlier one.
    QHash<QString, std::array<double, 3>> materials_dict;
    QList<ConnectionPoint> connection_points;
    // Origins in file order, of which finish uses only the first.
    std::vector<Point3d> model_origins;
    bool had_z_flip = false;

    // name_ids_ and names_ are inverse to each other, so intern must extend both together.
    QHash<QString, std::int32_t> name_ids_;
    QList<QString> names_;
    // Face index -> position in the face list's map being built; -1 when unused. Reset entry by
    // entry after each face list, so a file of many face lists stays linear.
    std::vector<std::int32_t> map_slot_;
};

std::int32_t ThreeDsParse::intern(const QString& name) {
    auto it = name_ids_.constFind(name);
    if (it != name_ids_.constEnd())
        return *it;
    const auto id = std::int32_t(names_.size());
    names_.append(name);
    name_ids_.insert(name, id);
    return id;
}

// An object whose name begins with "-" yields at most one connection point and adds nothing to the
// mesh; any other object sends its meshes to parse_trimesh.
void ThreeDsParse::parse_object(qint64 pos, qint64 end) {
    const CString name = read_cstring(data, pos);
    const bool is_connection_point = name.text.startsWith(QLatin1Char('-'));
    console_line(QStringLiteral("[3D Viewer] Объект в 3DS: '") + name.text + QStringLiteral("' (точка подключения: ")
                 + (is_connection_point ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(')'));

    std::vector<std::vector<Vertex3f>> obj_vertices;
    // Child chunks start right after the name's zero byte. Without a terminator next equals pos,
    // so the walk begins at the name bytes themselves.
    walk(name.next, end, [&](const ChunkHeader& h, qint64 chunk_end) {
        if (h.chunk_id != CHUNK_TRIMESH)
            return;
        if (!is_connection_point) {
            parse_trimesh(h.header_end, chunk_end);
        } else if (auto verts = parse_trimesh_vertices_only(h.header_end, chunk_end); verts && !verts->empty()) {
            obj_vertices.push_back(*std::move(verts));
        }
    });
    // A marker without vertices is dropped here, which also keeps the mean from dividing by zero.
    if (!is_connection_point || obj_vertices.empty())
        return;

    // Summed in 32-bit floats row after row, over all meshes of the object together.
    std::array<float, 3> sum{0.0f, 0.0f, 0.0f};
    qint64 rows = 0;
    for (const auto& mesh : obj_vertices) {
        for (const Vertex3f& v : mesh) {
            sum[0] += v[0];
            sum[1] += v[1];
            sum[2] += v[2];
        }
        rows += qint64(mesh.size());
    }
    // The narrowing goes through a volatile float: GCC 12's vectoriser at -O2 and above merges the x and y
    // means into one vector and drops a plain double(float(...)) as if it were the identity.
    auto mean = [&](int c) {
        // The sum is divided in double and rounded once to float, so the stored coordinate has
        // float precision although its type is double.
        const volatile float rounded = float(double(sum[c]) / double(rows));
        return double(rounded);
    };
    connection_points.append(ConnectionPoint{name.text, mean(0), mean(1), mean(2)});
}

// Stops at the first vertex chunk, even an empty one, and takes no notice of faces or local axes,
// so marker coordinates are never mirrored. Without such a chunk the result is empty.
std::optional<std::vector<Vertex3f>> ThreeDsParse::parse_trimesh_vertices_only(qint64 pos, qint64 end) {
    std::optional<std::vector<Vertex3f>> found;
    walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
        if (h.chunk_id != CHUNK_VERTICES)
            return true;
        found = parse_vertices(h.header_end, chunk_end);
        return false;
    });
    return found;
}

double row_length(const Point3d& r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

// Expanded along the first row. For unit rows the sign gives the handedness: negative means
// left-handed.
double determinant(const std::array<Point3d, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Gathers the parts of one mesh first and interprets them after the walk, because the axis, vertex
// and face chunks may come in any order. If a kind of chunk repeats, the last one replaces the
// others.
void ThreeDsParse::parse_trimesh(qint64 pos, qint64 end) {
    std::optional<std::vector<Vertex3f>> verts;
    std::optional<std::vector<Face3i>> faces;
    std::vector<LocalFaceMaterial> local_face_mats;
    std::optional<LocalAxis> local_axis;
    bool z_flipped = false;

    walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
        switch (h.chunk_id) {
        case CHUNK_VERTICES:
            verts = parse_vertices(h.header_end, chunk_end);
            break;
        case CHUNK_FACES:
            std::tie(faces, local_face_mats) = parse_faces_chunk(h.header_end, chunk_end);
            break;
        case CHUNK_LOCAL_AXIS:
            local_axis = parse_local_axis(h.header_end, chunk_end);
            break;
        default:
            break;
        }
    });

    if (local_axis && verts && !verts->empty()) {
        // Works on a copy scaled to unit rows, so the size of the axes does not influence the
        // printed determinant. Rows (2,0,0), (0,2,0), (0,0,-2) give det -1 and the mesh is
        // mirrored: a vertex with z 3 gets z -3.
        std::array<Point3d, 3> unit = local_axis->rot;
        bool usable = true;
        for (Point3d& row : unit) {
            const double n = row_length(row);
            // Also false for a NaN length: such a row gets no handedness check.
            if (!(n > 1e-6)) {
                usable = false;
                break;
            }
            for (double& c : row)
                c /= n;
        }
        if (usable) {
            const double det = determinant(unit);
            if (det < 0) {
                for (Vertex3f& v : *verts)
                    v[2] = -v[2];
                z_flipped = true;
                // Set for the whole model by any mirrored mesh and never cleared, whereas
                // z_flipped concerns this mesh alone.
                had_z_flip = true;
                console_line(QStringLiteral("[3D Viewer] Коррекция Z-flip: det=") + fixed_decimals(det, 4)
                             + QStringLiteral(" (левая СК)"));
            } else {
                console_line(QStringLiteral("[3D Viewer] LOCAL_AXIS det=") + fixed_decimals(det, 4)
                             + QStringLiteral(" (правая СК, OK)"));
            }
        }
    }
    // Runs before the geometry test below, so a mesh without vertices or faces can still supply
    // the model's origin.
    if (local_axis) {
        Point3d saved_origin = local_axis->origin;
        // The origin has to follow its vertices through the mirroring, or the two would end up on
        // opposite sides of the plane z = 0.
        if (z_flipped)
            saved_origin[2] = -saved_origin[2];
        model_origins.push_back(saved_origin);
        console_line(QStringLiteral("[3D Viewer] LOCAL_AXIS origin: ") + bracketed_point(saved_origin));
    }
    // Returning before the offsets change keeps the numbering dense: a skipped mesh leaves no gap
    // in vertices or faces.
    if (!verts || verts->empty() || !faces || faces->empty())
        return;

    // Tested before the narrowing casts below, using the largest 16-bit index instead of the
    // indices really present, so neither sum can overflow 32 bits.
    if (offset + MAX_LOCAL_INDEX > MAX_SHIFTED_INDEX || face_offset + MAX_LOCAL_INDEX > MAX_SHIFTED_INDEX)
        throw Error(QStringLiteral("Модель 3DS слишком велика для просмотра"));
    // Uses face_offset before this mesh is added to it: after 12 earlier faces, local face 3
    // becomes 15.
    for (const LocalFaceMaterial& m : local_face_mats)
        face_materials.push_back({std::int32_t(face_offset + m.face), m.name});
    const auto shift = std::int32_t(offset);
    std::vector<Face3i> shifted(faces->size());
    // Makes the indices count over the merged vertex array. If 8 vertices came before, face
    // {0,1,2} becomes {8,9,10}.
    std::transform(faces->begin(), faces->end(), shifted.begin(), [shift](const Face3i& f) {
        return Face3i{f[0] + shift, f[1] + shift, f[2] + shift};
    });
    // Both sizes are taken before the moves, which leave the source vectors without their
    // contents.
    const qint64 vertex_count = qint64(verts->size());
    const qint64 face_count = qint64(shifted.size());
    faces_list.push_back(std::move(shifted));
    vertices_list.push_back(*std::move(verts));
    offset += vertex_count;
    face_offset += face_count;
}

std::optional<LocalAxis> ThreeDsParse::parse_local_axis(qint64 pos, qint64 end) const {
    // A chunk declared too short counts as having no axis, while one declared long enough but cut
    // off by the end of the data throws. The vertex, face and colour readers make the same
    // distinction.
    if (pos + 48 > end)
        return std::nullopt;
    require_bytes(data, pos, 48, CHUNK_LOCAL_AXIS);
    auto f = [&](int i) { return double(f32_at(data, pos + 4 * i, CHUNK_LOCAL_AXIS)); };
    LocalAxis axis;
    for (int r = 0; r < 3; ++r)
        axis.rot[r] = {f(3 * r), f(3 * r + 1), f(3 * r + 2)};
    axis.origin = {f(9), f(10), f(11)};
    return axis;
}

// Reads as many rows as both the count and the declared end allow. A count of 10 in a chunk with
// room for 4 rows gives 4 without an error.
std::vector<Vertex3f> ThreeDsParse::parse_vertices(qint64 pos, qint64 end) const {
    std::vector<Vertex3f> rows;
    if (pos + 2 > end)
        return rows;
    const std::uint16_t count = u16_at(data, pos, CHUNK_VERTICES);
    pos += 2;
    rows.reserve(size_t(records_that_fit(pos, end, 12, count)));
    for (int i = 0; i < count && pos + 12 <= end; ++i, pos += 12) {
        require_bytes(data, pos, 12, CHUNK_VERTICES);
        rows.push_back({f32_at(data, pos, CHUNK_VERTICES), f32_at(data, pos + 4, CHUNK_VERTICES),
                        f32_at(data, pos + 8, CHUNK_VERTICES)});
    }
    return rows;
}

// Reads the face records, then the sub-chunks that follow them. pos has to stay where the record
// loop stopped, since the material walk starts there.
std::pair<std::vector<Face3i>, std::vector<LocalFaceMaterial>> ThreeDsParse::parse_faces_chunk(qint64 pos, qint64 end) {
    std::vector<Face3i> rows;
    std::vector<LocalFaceMaterial> mats;
    if (pos + 2 > end)
        return {std::move(rows), std::move(mats)};
    const std::uint16_t count = u16_at(data, pos, CHUNK_FACES);
    pos += 2;
    rows.reserve(size_t(records_that_fit(pos, end, 8, count)));
    for (int j = 0; j < count && pos + 8 <= end; ++j, pos += 8) {
        // A record is three 16-bit indices and one flags word. Checking all 8 bytes makes a file
        // that ends within the flags fail as well.
        require_bytes(data, pos, 8, CHUNK_FACES);   // the flags word is read past too
        rows.push_back({u16_at(data, pos, CHUNK_FACES), u16_at(data, pos + 2, CHUNK_FACES),
                        u16_at(data, pos + 4, CHUNK_FACES)});
    }

    walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
        if (h.chunk_id != CHUNK_FACE_MATERIAL)
            return;
        const CString name = read_cstring(data, h.header_end);
        qint64 p = name.next;
        // The name search may run past this chunk, so the position after it is compared with the
        // chunk's end before the entry count is read.
        if (p + 2 > chunk_end)
            return;
        const std::uint16_t entries = u16_at(data, p, CHUNK_FACE_MATERIAL);
        p += 2;
        const std::int32_t name_id = intern(name.text);
        // Allocated at the first material list, with 65536 slots so that any 16-bit face number is
        // a valid index.
        if (map_slot_.empty())
            map_slot_.assign(size_t(MAX_LOCAL_INDEX) + 1, -1);
        for (int e = 0; e < entries && p + 2 <= chunk_end; ++e, p += 2) {
            const std::uint16_t face = u16_at(data, p, CHUNK_FACE_MATERIAL);
            std::int32_t& slot = map_slot_[face];
            // Keeps one pair per face with the last name given. Face 5 listed under A and later
            // under B stays at its first position in mats but ends up as B.
            if (slot < 0) {
                slot = std::int32_t(mats.size());
                mats.push_back({face, name_id});
            } else {
                mats[size_t(slot)].name = name_id;
            }
        }
    });
    // Clears just the slots this list filled, so the next one starts from all -1 without a pass
    // over 65536 entries.
    for (const LocalFaceMaterial& m : mats)
        map_slot_[m.face] = -1;
    return {std::move(rows), std::move(mats)};
}

// Byte colours are scaled to 0..1, so 255 becomes 1.0 and 51 becomes 0.2; float colours are passed
// on without clamping. Other chunk ids and chunks declared too short give nothing, which leaves
// the caller's previous colour in place.
std::optional<std::array<double, 3>> ThreeDsParse::parse_color(const ChunkHeader& h, qint64 chunk_end) const {
    switch (h.chunk_id) {
    case CHUNK_COLOR_24:
    case CHUNK_LIN_COLOR_24: {
        if (h.header_end + 3 > chunk_end)
            return std::nullopt;
        require_bytes(data, h.header_end, 3, h.chunk_id);
        auto byte = [&](int i) { return double(static_cast<uchar>(data[h.header_end + i])) / 255.0; };
        return std::array<double, 3>{byte(0), byte(1), byte(2)};
    }
    case CHUNK_COLOR_F:
    case CHUNK_LIN_COLOR_F: {
        if (h.header_end + 12 > chunk_end)
            return std::nullopt;
        require_bytes(data, h.header_end, 12, h.chunk_id);
        auto f = [&](int i) { return double(f32_at(data, h.header_end + 4 * i, h.chunk_id)); };
        return std::array<double, 3>{f(0), f(1), f(2)};
    }
    default:
        return std::nullopt;
    }
}

void ThreeDsParse::parse_material(qint64 pos, qint64 end) {
    QString mat_name;
    std::optional<std::array<double, 3>> mat_diffuse;
    walk(pos, end, [&](const ChunkHeader& h, qint64 chunk_end) {
        if (h.chunk_id == CHUNK_MAT_NAME) {
            mat_name = read_cstring(data, h.header_end).text;
            console_line(QStringLiteral("[3D Viewer] Материал: '") + mat_name + QLatin1Char('\''));
        } else if (h.chunk_id == CHUNK_MAT_DIFFUSE) {
            // Bounded by the diffuse chunk's own end; the last usable colour wins.
            walk(h.header_end, chunk_end, [&](const ChunkHeader& c, qint64 color_end) {
                if (auto color = parse_color(c, color_end))
                    mat_diffuse = color;
            });
        }
    });
    // A material needs both a name and a usable diffuse colour; otherwise its faces keep the
    // default colour.
    if (!mat_diffuse || mat_name.isEmpty())
        return;
    materials_dict.insert(mat_name, *mat_diffuse);
    const auto& c = *mat_diffuse;
    console_line(QStringLiteral("[3D Viewer] Diffuse '") + mat_name + QStringLiteral("': RGB(") + fixed_decimals(c[0], 2)
                 + QStringLiteral(", ") + fixed_decimals(c[1], 2) + QStringLiteral(", ") + fixed_decimals(c[2], 2)
                 + QLatin1Char(')'));
}

template <class Row>
std::vector<Row> stack_and_release(std::vector<std::vector<Row>>& parts, qint64 total) {
    // A single part is moved out whole, avoiding a second copy of the array.
    if (parts.size() == 1)
        return std::move(parts.front());
    std::vector<Row> out;
    out.reserve(size_t(total));
    for (auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
        // Swapping with an empty vector frees the part's memory at once, which clear() would not
        // do, so parts and result do not coexist in full.
        std::vector<Row>().swap(part);
    }
    return out;
}

ThreeDsModel ThreeDsParse::finish(const std::array<float, 3>& default_rgb) {
    if (vertices_list.empty() || faces_list.empty())
        throw Error(QStringLiteral("В файле нет геометрии для отображения."));
    ThreeDsModel model;
    const qint64 total_faces = face_offset;

    // Colours first, while the pairs are alive and before the merge doubles the arrays.
    model.face_colors.assign(size_t(total_faces), Rgba4f{default_rgb[0], default_rgb[1], default_rgb[2], 1.0f});
    // Each name is looked up once here, so the loop over the pairs needs only an index instead of
    // a string hash per face.
    std::vector<std::optional<Rgba4f>> name_color(size_t(names_.size()));
    for (qsizetype i = 0; i < names_.size(); ++i) {
        auto it = materials_dict.constFind(names_[i]);
        if (it != materials_dict.constEnd())
            name_color[size_t(i)] = Rgba4f{float((*it)[0]), float((*it)[1]), float((*it)[2]), 1.0f};
    }
    std::vector<bool> used(size_t(names_.size()), false);
    for (const FaceMaterial& fm : face_materials) {
        const auto& color = name_color[size_t(fm.name)];
        // Pairs that point past the last face, or whose name has no stored colour, are skipped and
        // the default colour stays.
        if (fm.face >= total_faces || !color)
            continue;
        model.face_colors[size_t(fm.face)] = *color;
        // Marks names that coloured at least one face, so the count logged below leaves out
        // materials no face uses.
        used[size_t(fm.name)] = true;
    }
    console_line(QStringLiteral("[3D Viewer] Применено материалов: %1 из %2")
                     .arg(std::count(used.begin(), used.end(), true))
                     .arg(materials_dict.size()));
    console_line(QStringLiteral("[3D Viewer] Привязок face->material: %1, всего граней: %2")
                     .arg(face_materials.size())
                     .arg(total_faces));
    // The pairs are no longer needed; their memory is released before the merge allocates the
    // large arrays.
    std::vector<FaceMaterial>().swap(face_materials);

    model.mesh.vertices = stack_and_release(vertices_list, offset);
    model.mesh.faces = stack_and_release(faces_list, face_offset);

    model.connection_points = std::move(connection_points);
    if (!model.connection_points.isEmpty())
        console_line(QStringLiteral("[3D Viewer] Найдено точек подключения: %1").arg(model.connection_points.size()));
    if (!model_origins.empty()) {
        model.model_origin = model_origins.front();
        console_line(QStringLiteral("[3D Viewer] Точка вставки (origin): ") + bracketed_point(*model.model_origin));
    }
    model.z_flipped = had_z_flip;
    return model;
}

} // namespace

ThreeDsModel read_3ds(QByteArrayView data, const std::array<float, 3>& default_rgb) {
    const std::optional<ChunkHeader> first = read_chunk(data, 0);
    if (!first || first->chunk_id != CHUNK_MAIN)
        throw Error(QStringLiteral("Неверный формат файла 3DS"));
    ThreeDsParse parse(data);
    // The main chunk starts at position 0, so its length is also its end position.
    parse.parse_main(first->header_end, qint64(first->chunk_len));
    return parse.finish(default_rgb);
}

} // namespace kolmo
