/*
 * Looks up the account name for an owner's number through the reentrant password call, and gives
 * the number in decimal when that yields nothing.
 */
#include "files/file_owner_name.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace kolmo {

QString _file_owner_name(quint32 owner) {
#ifndef _WIN32
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : size_t(16384));
    struct passwd entry;
    struct passwd* found = nullptr;
    // An unknown number also returns 0, leaving found null.
    if (::getpwuid_r(uid_t(owner), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
#endif
    return QString::number(owner);
}

} // namespace kolmo
