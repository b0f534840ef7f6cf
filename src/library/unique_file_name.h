#pragma once
#include <QSet>
#include <QString>

namespace kolmo {

// A name for a model file that `existing_names` (lower-case names) does not hold: `name` itself when
// it is free, else its base with "_" and a number before the extension, continuing a number the base
// already ends with ("model_5.3ds" -> "model_6.3ds"). Past 10000 the number gives way to eight random
// hexadecimal digits, drawn again until the name is free. Never fails.
QString _generate_unique_filename(const QString& name, const QSet<QString>& existing_names);

} // namespace kolmo
