#pragma once
#include <QString>

#include <pugixml.hpp>

namespace kolmo::xml {

// The Russian text of why the XML parser stopped; its own English descriptions never reach the user.
QString xml_status_text(pugi::xml_parse_status status);

} // namespace kolmo::xml
