/*
 * Answers whose an entry is and whether others may write into a folder, from the owner, group and
 * mode in a HeldStatus and from the account database. The database is reached through a table of
 * functions that can be replaced; the replacement and the remembered private-group answer share
 * one mutex. The folder questions build on each other: keeping entries asks whether the folder is
 * open, which asks about the private group only for a group-writable folder. On Windows the same
 * functions give fixed answers or look only at whether the entry is a folder.
 */
#include "files/ownership.h"

#include "files/held_folder.h"

#include <QFile>

#include <mutex>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace kolmo {

namespace {

#ifndef _WIN32
// sysconf gives -1 where the system names no size; 16384 bytes are taken then. The strings of a
// found entry lie in this buffer, so they are decoded into QString before it goes.
std::vector<char> entry_buffer(int which) {
    const long hint = ::sysconf(which);
    return std::vector<char>(size_t(hint > 0 ? hint : 16384));
}
#endif

std::mutex& lookup_mutex() {
    static std::mutex m;
    return m;
}

// Read and set only under lookup_mutex.
std::optional<AccountLookup>& stand_in() {
    static std::optional<AccountLookup> lookup;
    return lookup;
}

// Hands out a copy, so the caller's lookup runs with the mutex already released and a slow
// database holds up no one else here.
AccountLookup current_lookup() {
    const std::lock_guard lock(lookup_mutex());
    return stand_in() ? *stand_in() : system_account_lookup();
}

#ifndef _WIN32
// The user's private group, where the user's primary group is one: named as the user, listing no
// other member, and no other account's primary group.
std::optional<quint32> users_private_group(const AccountLookup& lookup) {
    const quint32 user = quint32(::geteuid());
    const std::optional<QString> name = lookup.user_name(user);
    const std::optional<quint32> gid = name ? lookup.primary_group(user) : std::nullopt;
    if (!gid)
        return std::nullopt;
    const std::optional<AccountGroup> group = lookup.group(*gid);
    if (!group || group->name != *name)
        return std::nullopt;
    // The user may be listed in the group; one other name is enough to make it shared.
    for (const QString& member : group->members)
        if (member != *name)
            return std::nullopt;
    // Accounts are seldom listed as members of their own primary group, so the member list alone
    // would miss them. This walks the whole database and so comes after the cheaper checks.
    for (const quint32 account : lookup.accounts_of_primary_group(*gid))
        if (account != user)
            return std::nullopt;
    return gid;
}

// Asked once a run, under lookup_mutex: the walk asks at every link in a folder its group may
// write, and the database may be a directory server, whose list of all accounts is slow to walk.
struct PrivateGroupAnswer {
    // Kept apart from gid because an empty gid is an answer too, "no private group", and must not
    // be asked for again.
    bool asked = false;
    std::optional<quint32> gid;
};

PrivateGroupAnswer& private_group_answer() {
    static PrivateGroupAnswer answer;
    return answer;
}
#endif

} // namespace

AccountLookup system_account_lookup() {
    AccountLookup lookup;
#ifndef _WIN32
    lookup.user_name = [](quint32 uid) -> std::optional<QString> {
        std::vector<char> buf = entry_buffer(_SC_GETPW_R_SIZE_MAX);
        struct passwd entry;
        struct passwd* found = nullptr;
        // An unknown account is no error to getpwuid_r: it returns 0 and leaves found null, so
        // both are tested.
        if (::getpwuid_r(uid_t(uid), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
            return QFile::decodeName(found->pw_name);
        return std::nullopt;
    };
    lookup.primary_group = [](quint32 uid) -> std::optional<quint32> {
        std::vector<char> buf = entry_buffer(_SC_GETPW_R_SIZE_MAX);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (::getpwuid_r(uid_t(uid), &entry, buf.data(), buf.size(), &found) == 0 && found)
            return quint32(found->pw_gid);
        return std::nullopt;
    };
    lookup.group = [](quint32 gid) -> std::optional<AccountGroup> {
        std::vector<char> buf = entry_buffer(_SC_GETGR_R_SIZE_MAX);
        struct group entry;
        struct group* found = nullptr;
        if (::getgrgid_r(gid_t(gid), &entry, buf.data(), buf.size(), &found) != 0 || !found || !found->gr_name)
            return std::nullopt;
        AccountGroup out{QFile::decodeName(found->gr_name), {}};
        for (char** member = found->gr_mem; member && *member; ++member)
            out.members.append(QFile::decodeName(*member));
        return out;
    };
    lookup.accounts_of_primary_group = [](quint32 gid) {
        // The database's walk has one position for the whole process.
        static std::mutex walk;
        const std::lock_guard lock(walk);
        QList<quint32> out;
        ::setpwent();
        while (const struct passwd* entry = ::getpwent())
            if (quint32(entry->pw_gid) == gid)
                out.append(quint32(entry->pw_uid));
        ::endpwent();
        return out;
    };
#else
    lookup.user_name = [](quint32) -> std::optional<QString> { return std::nullopt; };
    lookup.primary_group = [](quint32) -> std::optional<quint32> { return std::nullopt; };
    lookup.group = [](quint32) -> std::optional<AccountGroup> { return std::nullopt; };
    lookup.accounts_of_primary_group = [](quint32) { return QList<quint32>(); };
#endif
    return lookup;
}

void _set_account_lookup(std::optional<AccountLookup> lookup) {
    const std::lock_guard lock(lookup_mutex());
    stand_in() = std::move(lookup);
#ifndef _WIN32
    // Dropped under the same lock as the lookup is changed, or the answer of the former lookup
    // would go on being given.
    private_group_answer() = {};
#endif
}

std::optional<QString> account_name(quint32 uid) { return current_lookup().user_name(uid); }

QString _file_owner_name(quint32 owner) { return account_name(owner).value_or(QString::number(owner)); }

bool is_users(quint32 owner) {
#ifdef _WIN32
    Q_UNUSED(owner);
    return true;
#else
    return owner == quint32(::geteuid());
#endif
}

bool is_private_folder(const HeldStatus& status) {
#ifdef _WIN32
    return status.folder;
#else
    // The mask takes every group and other bit: 0700 passes, while 0750 leaves 050 and fails.
    return status.folder && !status.link && is_users(status.owner) && (status.mode & 077) == 0;
#endif
}

bool is_users_or_roots(quint32 owner) {
#ifdef _WIN32
    Q_UNUSED(owner);
    return true;
#else
    return is_users(owner) || owner == 0;
#endif
}

EntryOwner entry_owner(quint32 owner) {
    // The name only where a refusal tells it: looking it up may ask a directory server.
    const bool ours = is_users_or_roots(owner);
    return EntryOwner{ours, ours ? QString() : _file_owner_name(owner)};
}

bool is_users_private_group(quint32 gid) {
#ifdef _WIN32
    Q_UNUSED(gid);
    return false;
#else
    // Held through the whole lookup, so a second thread waits for the answer instead of asking
    // again. The lookup is picked here directly: current_lookup would lock this same mutex, which
    // is not recursive.
    const std::lock_guard lock(lookup_mutex());
    PrivateGroupAnswer& answer = private_group_answer();
    if (!answer.asked) {
        answer.gid = users_private_group(stand_in() ? *stand_in() : system_account_lookup());
        answer.asked = true;
    }
    // An empty answer equals no gid, so without a private group this is false for each one.
    return answer.gid == gid;
#endif
}

bool is_open_folder(const HeldStatus& folder) {
#ifdef _WIN32
    Q_UNUSED(folder);
    return false;
#else
    // A folder of mode 0775 is closed when its group is the user's private one and open with
    // another group; 0777 is open whatever the group.
    return (folder.mode & S_IWOTH) || ((folder.mode & S_IWGRP) && !is_users_private_group(folder.group));
#endif
}

bool keeps_own_entries(const HeldStatus& folder) {
    // 01000 is the sticky bit. Root's 1777 folder passes, being open but sticky; the same folder
    // with 0777 does not.
    return is_users_or_roots(folder.owner) && (!is_open_folder(folder) || (folder.mode & 01000));
}

} // namespace kolmo
