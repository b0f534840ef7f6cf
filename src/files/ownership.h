#pragma once
#include "files/link_rule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Whose an entry is and who besides a folder's owner may put entries into it: the one answer the
// link rule, the editor's temporary folder and the removal of its stale folders all ask. On Windows
// the platform calls answer from the access lists instead (file_platform.cpp).
namespace kolmo {

struct HeldStatus;

// A group of the system's database.
struct AccountGroup {
    QString name;
    QStringList members;
};

// The system's account database, as the answers below read it. Each lookup gives nothing where the
// system knows no such account or group.
struct AccountLookup {
    std::function<std::optional<QString>(quint32 uid)> user_name;
    std::function<std::optional<quint32>(quint32 uid)> primary_group;
    std::function<std::optional<AccountGroup>(quint32 gid)> group;
    // Every account whose primary group gid is.
    std::function<QList<quint32>(quint32 gid)> accounts_of_primary_group;
};

// The system's own database.
AccountLookup system_account_lookup();

// Tests only: the lookup the answers use from now on, the private group asked of it anew; nothing
// restores the system's.
void _set_account_lookup(std::optional<AccountLookup> lookup);

// The account's name, or nothing where the system knows none.
std::optional<QString> account_name(quint32 uid);

// The user's name for a file owner's number, for messages: the account's name, or the number where
// the system knows no such account (on Windows, the number).
QString _file_owner_name(quint32 owner);

// Whether owner is the user running the program (on Windows, whoever owns it: the folders there are
// the user's own).
bool is_users(quint32 owner);

// True for a folder (not a link to one) of this user's that the group and others may not enter;
// on Windows, for any folder.
bool is_private_folder(const HeldStatus& status);

// Whether owner is the user running the program or root.
bool is_users_or_roots(quint32 owner);

// The owner as a refusal names it: the account name only for someone else.
EntryOwner entry_owner(quint32 owner);

// Whether gid is the user's private group: named as the user, the user's primary group, listing no
// other member, and no other account's primary group. Folders the user makes under umask 002 are
// group-writable and still no one else's to write into. The database is asked once a run, from
// whichever thread asks first; the answer holds for the run.
bool is_users_private_group(quint32 gid);

// Whether someone besides the folder's owner may create or replace entries in it: others may write
// to it, or its group may and the group is not the user's private one.
bool is_open_folder(const HeldStatus& folder);

// Whether the folder is one the editor keeps entries of its own in: the user's or root's, and closed
// to everyone else's writes or sticky.
bool keeps_own_entries(const HeldStatus& folder);

} // namespace kolmo
