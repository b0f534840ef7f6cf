#pragma once
// The records of GUIDs that several elements carry, filed again from those elements alone when a
// change leaves every set of the parameter index as it is (a copy pasted beside its original, or
// taken out again).
#include "library/xml_element.h"
#include "params/param_index.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kolmo {

// For each GUID, `carriers` its elements in the documents now, in document order: when they file
// it under exactly the names, tags and stored values its record files now, its record becomes the
// one a build files over them. Returns those GUIDs; the others are left as they were. The records
// are worked out on a few threads.
QList<QString> _refile_records_alone(ParamIndex& index, const QHash<QString, QList<xml::ElementPtr>>& carriers);

} // namespace kolmo
