#pragma once
#include <QString>

namespace kolmo {

// Folder of the editor's own data (the instance lock, library backups), apart from Kolmo's folders.
// Not created here.
QString _local_app_data_root();

} // namespace kolmo
