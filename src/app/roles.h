#pragma once
#include <Qt>

namespace kolmo {

// Item-data roles; each view gives them its own meaning.
inline constexpr int HIGHLIGHT_COLOR_ROLE = Qt::UserRole + 1;
inline constexpr int NEW_ELEMENT_ROLE = Qt::UserRole + 2;
inline constexpr int PARAM_IS_GROUP_ROLE = Qt::UserRole + 10;
inline constexpr int PARAM_SEARCH_TEXT_ROLE = Qt::UserRole + 11;
inline constexpr int KOLMO_VALUE_SPEC_ROLE = Qt::UserRole + 12;
inline constexpr int PROPERTY_GROUP_ROW_ROLE = Qt::UserRole + 20;

} // namespace kolmo
