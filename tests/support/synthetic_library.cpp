/*
 * Generates a library document from a seeded random generator and stores it either as a zip or as
 * a folder with model files beside the XML. Both writers take the document from
 * synthetic_library_xml and the file names from synthetic_model_name, which is what keeps the
 * Content attributes and the files in step. One generator runs through the whole document, so an
 * added, removed or reordered draw changes everything random after it. The model bytes depend only
 * on element number and size, not on the seed.
 */
#include "support/synthetic_library.h"

#include <QTemporaryDir>

#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

namespace kolmo::test {

namespace {

// The ampersand must be replaced first, or those of "&lt;" and "&quot;" would be escaped a second
// time.
QByteArray escaped(const QString& s) {
    QByteArray b = s.toUtf8();
    b.replace('&', "&amp;").replace('<', "&lt;").replace('"', "&quot;");
    return b;
}

// number() drops leading zeros, so both halves are padded to 16 digits before the cuts at fixed
// places. The masks make the third group start with 4 and the fourth with 8, 9, a or b. The two
// draws are separate statements, which fixes their order.
QByteArray guid(std::mt19937_64& rng) {
    const quint64 hi = (rng() & ~quint64(0xF000)) | 0x4000;                            // version 4
    const quint64 lo = (rng() & ~(quint64(0xC) << 60)) | (quint64(0x8) << 60);           // variant 10
    const QByteArray h = QByteArray::number(hi, 16).rightJustified(16, '0');
    const QByteArray l = QByteArray::number(lo, 16).rightJustified(16, '0');
    return h.left(8) + '-' + h.mid(8, 4) + '-' + h.mid(12, 4) + '-' + l.left(4) + '-' + l.mid(4);
}

// Element 1 starts 31, 38, 45. The pattern repeats every 256 elements, so elements 0 and 256 have
// equal bytes.
QByteArray model_bytes(int i, int size) {
    QByteArray b(size, Qt::Uninitialized);
    for (int k = 0; k < size; ++k)
        b[k] = char((i * 31 + k * 7) & 0xFF);
    return b;
}

} // namespace

// Pads the number to five digits: 7 gives "Элемент_00007.3ds".
QString synthetic_model_name(int i) { return QStringLiteral("Элемент_%1.3ds").arg(i, 5, 10, QChar(u'0')); }

QByteArray synthetic_library_xml(const SyntheticLibraryOptions& o) {
    std::mt19937_64 rng(o.seed);
    static const char* const units[] = {"мм", "шт", "кг", "м2", ""};
    static const char* const colours[] = {"Белый", "Серый", "Дуб", "Орех", "Чёрный", "Бук"};
    QByteArray out;
    // An estimate that saves reallocations, not a limit.
    out.reserve(qsizetype(o.elements) * (o.parameters * 96 + 220) + 4096);
    const QByteArray nl = "\r\n";
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nl + "<Stg>" + nl;
    out += "  <Body Caption=\"Синтетическая библиотека " + QByteArray::number(o.seed) + "\">" + nl;
    out += "    <Items aType=\"0\">" + nl;
    // At least one folder, because the element loop steps by this number and would not advance
    // with 0.
    const int folders = std::max(1, o.folders);
    for (int f = 0; f < folders; ++f) {
        out += "      <Item Guid=\"" + guid(rng) + "\" Caption=\"Папка " + QByteArray::number(f + 1) + "\">" + nl;
        out += "        <Items aType=\"0\">" + nl;
        out += "          <Item Guid=\"" + guid(rng) + "\" Caption=\"Подпапка " + QByteArray::number(f + 1) + "\">" + nl;
        out += "            <Items aType=\"0\">" + nl;
        // Deals the elements out in turn: with 4 folders, the second one gets 1, 5, 9 and so on.
        // Document order therefore differs from number order.
        for (int i = f; i < o.elements; i += folders) {
            const QByteArray name = "Элемент " + QByteArray::number(i);
            out += "              <Item Guid=\"" + guid(rng) + "\" Caption=\"" + name + "\" Content=\"" +
                   escaped(synthetic_model_name(i)) + "\"";
            // Without catalogue types there is no draw at all, which also avoids a modulo by zero.
            // Otherwise the value is a position in the catalogue written at the end.
            if (o.krvt_types > 0)
                out += " Type=\"" + QByteArray::number(rng() % quint64(o.krvt_types)) + "\"";
            out += ">" + nl;
            out += "                <Properties aType=\"0\">" + nl;
            QByteArray shared_value;   // the value of the tag group's first member
            for (int p = 0; p < o.parameters; ++p) {
                const int group = p % 4;
                QByteArray value;
                // The draw happens for each parameter, even where a shared value replaces it
                // below, so shared_tags leaves the GUIDs and the later random values unchanged.
                switch (p % 3) {
                case 0: value = QByteArray::number(int(rng() % 2000)); break;
                case 1: value = colours[rng() % 6]; break;
                default: value = QByteArray::number(double(rng() % 100000) / 100.0); break;
                }
                // Parameters 0..24 fall into six tag groups of 5, 4, 4, 4, 4 and 4.
                const int tag_group = o.shared_tags && p < 25 ? p * 6 / 25 : -1;
                if (tag_group >= 0) {
                    // A parameter opens a group when its predecessor falls into another. p == 0
                    // needs its own test: (0 - 1) * 6 / 25 truncates to 0, which looks like the
                    // same group. Groups 0, 2 and 4 then repeat their first value; the others keep
                    // differing draws.
                    if (p == 0 || (p - 1) * 6 / 25 != tag_group)
                        shared_value = value;
                    else if (tag_group % 2 == 0)
                        value = shared_value;
                }
                out += "                  <Property Name=\"Группа " + QByteArray::number(group + 1) + "|Параметр " +
                       QByteArray::number(p + 1) + "\" Value=\"" + value + "\"";
                // Without shared_tags every fifth parameter goes untagged. With it, those from the
                // 26th on all get their own tag, and where the unit is empty the tag ends in a
                // blank, as in "P30 ".
                if (tag_group >= 0)
                    out += " Tag=\"S" + QByteArray::number(tag_group + 1) + "\"";
                else if (o.shared_tags || p % 5 != 4)
                    out += " Tag=\"P" + QByteArray::number(p + 1) + " " + units[p % 5] + "\"";
                out += " />" + nl;
            }
            out += "                </Properties>" + nl;
            out += "              </Item>" + nl;
        }
        out += "            </Items>" + nl + "          </Item>" + nl;
        out += "        </Items>" + nl + "      </Item>" + nl;
    }
    out += "    </Items>" + nl + "  </Body>" + nl;
    out += "  <StgContext>" + nl + "    <types>" + nl;
    for (int t = 0; t < o.krvt_types; ++t) {
        out += "      <Item id=\"" + guid(rng) + "\"";
        // Types 3, 8, 13 and so on have no title but still take up a position.
        if (t % 5 != 3)
            out += " title=\"Тип " + QByteArray::number(t) + "\"";
        out += " />" + nl;
    }
    out += "    </types>" + nl + "  </StgContext>" + nl + "</Stg>" + nl;
    return out;
}

bool write_synthetic_libx(const QString& path, const SyntheticLibraryOptions& o) {
    QList<ZipFixtureEntry> entries;
    entries.append(ascii_entry("[Content_Types].xml",
                               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                               "package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"text/xml\" /></Types>"));
    entries.append(ascii_entry("Library.xml", synthetic_library_xml(o)));
    // All model files are held in memory until write_zip gets the list, so memory grows with
    // elements times model_bytes.
    if (o.model_bytes > 0)
        for (int i = 0; i < o.elements; ++i)
            entries.append(utf8_entry(QStringLiteral("Content/") + synthetic_model_name(i), model_bytes(i, o.model_bytes)));
    return write_zip(path, entries);
}

// Stops at the first failure and leaves what was already written in place. mkpath also succeeds
// when the Content folder exists.
bool write_synthetic_folder_library(const QString& xml_path, const SyntheticLibraryOptions& o) {
    QFile f(xml_path);
    const QByteArray doc = synthetic_library_xml(o);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size())
        return false;
    if (o.model_bytes <= 0)
        return true;
    QDir content(QFileInfo(xml_path).absolutePath());
    if (!content.mkpath(QStringLiteral("Content")) || !content.cd(QStringLiteral("Content")))
        return false;
    for (int i = 0; i < o.elements; ++i) {
        QFile m(content.filePath(synthetic_model_name(i)));
        const QByteArray bytes = model_bytes(i, o.model_bytes);
        if (!m.open(QIODevice::WriteOnly) || m.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QString synthetic_libx_for_process(const QString& file_name, const SyntheticLibraryOptions& options) {
    // One folder serves the whole process, so a second call with the same file_name overwrites the
    // first library.
    static QTemporaryDir dir;
    const QString path = dir.filePath(file_name);
    if (!write_synthetic_libx(path, options))
        qFatal("could not write the synthetic library %s", qPrintable(path));
    return path;
}

} // namespace kolmo::test
