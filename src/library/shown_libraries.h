#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kolmo {

// (Body, library file name) of one loaded library, as a folder load or an add records it.
using BodyWithName = std::pair<xml::ElementPtr, QString>;

// The libraries the element tree shows, each with the file name its row, keys and paths carry:
// the recorded pairs when there are any; else the bodies named after loaded_file_path's last
// component ("Библиотека" without one), with " #" and the position appended when there are several.
QList<BodyWithName> _libraries_to_show(const std::optional<QList<BodyWithName>>& bodies_with_names,
                                       const QList<xml::ElementPtr>& bodies, const QString& loaded_file_path);

// The last component of a path, with either slash as separator.
QString path_file_name(const QString& path);

} // namespace kolmo
