#pragma once
#include "library/xml_element.h"

#include <QString>

#include <utility>

// The parameter key "Группа|Параметр[[тег]]" of the XLSX exchange and the conversions between
// keys, column headers and <Property> elements. Nothing is trimmed and nothing changes case.
namespace kolmo::tables {

struct HeaderParts {
    QString group;
    QString param;
    QString tag;
    bool operator==(const HeaderParts&) const = default;
};

// Group and parameter of a full name: cut at the first "|"; NO_GROUP_TITLE when there is none or
// the group part is empty.
std::pair<QString, QString> split_name(const QString& xml_name);

// group "|" param, then "[[" tag "]]" when the tag is not empty.
QString normalised_key(const HeaderParts& parts);

// The normalised key of a <Property> (Name split by split_name, the whole Tag).
QString key_from_xml(const xml::Element& prop);

// Reads a column header: a tag part only when the header holds "[[" and ends with "]]".
HeaderParts parse_header(const QString& header);

// The full name a new <Property> of this group gets: the bare parameter in NO_GROUP_TITLE.
QString xml_name_from_group_param(const QString& group, const QString& param);

// The first direct <Property> of `properties` with this tag (whole text) whose name is one of the
// names the group and parameter stand for; in NO_GROUP_TITLE that is the bare name, the group's own
// name and the empty group "|" + param, which all give the same key.
xml::ElementPtr find_prop(const xml::ElementPtr& properties, const QString& group, const QString& param, const QString& tag);

// find_prop's accepted names and tag for one column, worked out once for many elements.
struct PropMatcher {
    PropMatcher(const QString& group, const QString& param, const QString& tag);
    xml::ElementPtr find(const xml::ElementPtr& properties) const;

private:
    QString name_, full_, empty_group_, tag_;
    bool no_group_;
};

// The key the import reports: without the group when it is empty or NO_GROUP_TITLE.
QString _mk_param_key_for_report(const QString& group, const QString& param, const QString& tag);

} // namespace kolmo::tables
