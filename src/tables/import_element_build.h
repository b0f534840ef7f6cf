#pragma once
#include "library/xml_element.h"
#include "tables/import_record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo::tables {

// "0" metres, "1" centimetres, "2" millimetres for the whole lower-cased, trimmed units text.
std::optional<QString> measure_for_units(const QString& units);

// A table name as a caption: "#U+002F" becomes "_".
QString import_caption(const QString& name);

// The new, detached <Item> of one record: Guid, Caption, Content, ModelFileName, Measure, then its
// <Properties> (the group "Разное" left out) and <Documents>.
xml::ElementPtr _create_element_from_data(const ImportedElementData& data);

// Folder chains of one import below a library's <Body>: existing folders matched by lower-cased
// caption, missing ones created once (Caption, fresh Guid, an empty <Items aType="0">).
class ImportFolderChains {
public:
    // The deepest folder of the chain, or `parent` when no segment is non-empty.
    xml::ElementPtr find_or_create_folder_path(const xml::ElementPtr& parent, const QStringList& path_parts);

private:
    QHash<QString, xml::ElementPtr> folders_cache_;
};

} // namespace kolmo::tables
