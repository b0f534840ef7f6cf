#pragma once
// The synthetic libraries the large-library benchmarks share: 30 parameters an element, written
// once per run into a temporary folder that also holds the backups.
#include "library/model_reference.h"
#include "library/xml_element.h"
#include "support/synthetic_library.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace kolmo::bench {

inline QTemporaryDir& work_dir() {
    static QTemporaryDir dir;
    static const bool backups_inside = [] {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        return true;
    }();
    (void)backups_inside;
    return dir;
}

inline QString library_path(int elements) {
    test::SyntheticLibraryOptions o;
    o.elements = elements;
    o.parameters = 30;
    o.folders = 20;
    o.krvt_types = 40;
    // A model entry per element, as real libraries have: the save carries each one over.
    o.model_bytes = 32;
    const QString p = work_dir().filePath(QStringLiteral("lib_%1.libx").arg(elements));
    if (!QFile::exists(p) && !test::write_synthetic_libx(p, o))
        qFatal("could not write the synthetic library");
    return p;
}

// The library's elements, folders left out.
inline QList<xml::ElementPtr> elements_of(const xml::ElementPtr& body) {
    QList<xml::ElementPtr> items;
    for (const auto& e : body->iter(u"Item"))
        if (!is_folder_item(e))
            items.append(e);
    return items;
}

} // namespace kolmo::bench
