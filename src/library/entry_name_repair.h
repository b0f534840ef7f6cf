#pragma once
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace kolmo {

// Stored archive entry name (as read in code page 437) -> the Cyrillic name it was meant to be.
// Holds only the names the repair changed.
using FilenameCorrections = QHash<QString, QString>;

// The Cyrillic reading of an entry name that was stored without the UTF-8 flag, or nothing when no
// code-page pair gives one. Pairs, in order: 437->866, 437->1251, latin-1->1251, latin-1->866.
std::optional<QString> repaired_cyrillic_name(QStringView stored);

// The name the editor works with: flagged names are UTF-8 already and are left alone.
QString repaired_entry_name(const QString& stored, bool utf8_flag, FilenameCorrections& corrections);

} // namespace kolmo
