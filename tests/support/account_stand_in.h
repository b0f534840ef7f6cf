#pragma once
#include "files/ownership.h"

namespace kolmo::test {

// The system's account database with one more account, uid, whose primary group gid is: the account
// a test stands in for where it cannot add one to the system.
inline AccountLookup accounts_with_primary_group(quint32 gid, quint32 uid = 4242) {
    AccountLookup lookup = system_account_lookup();
    const auto own = lookup.accounts_of_primary_group;
    lookup.accounts_of_primary_group = [own, gid, uid](quint32 asked) {
        QList<quint32> accounts = own(asked);
        if (asked == gid)
            accounts.append(uid);
        return accounts;
    };
    return lookup;
}

} // namespace kolmo::test
