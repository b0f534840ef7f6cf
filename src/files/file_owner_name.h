#pragma once
#include <QString>

namespace kolmo {

// The user's name for a file owner's number, for messages: the account's name, or the number where
// the system knows no such account (on Windows, the number).
QString _file_owner_name(quint32 owner);

} // namespace kolmo
