#pragma once
#include "library/xml_element.h"

#include <QString>
#include <QStringView>

namespace kolmo {

// Возвращает каноническую запись тега с явным true/false.
// The semantic tag stays the first token and the whole editor description follows it:
//   <tag> info <kind>|<unit>|<lock>      <tag> combo "<l1>|<v1>|..." "<default>" <lock>
// A combo always gets its default written (the first label when it has none), because without it
// the host may show an empty value. The description comes from the tag text, else the built-in
// editor of the tag, else a description in another attribute of `prop`. When there is none, or the
// result would not read back as the same tag, editor and lock, the stripped input is returned.
QString _kolmo_tag_with_locked_state(QStringView tag, bool locked,
                                     const xml::ElementPtr& prop = nullptr);

} // namespace kolmo
