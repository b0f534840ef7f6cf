#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace kolmo::test {

// The user a test run by root stands in for an ordinary one with: "nobody".
inline constexpr unsigned ORDINARY_USER = 65534;

// Whether the test runs as root, whom folder and file modes do not hold back.
bool runs_as_root();

// What f gives when run by a user whom file modes hold back: this one, or, for root, nobody's in a
// child process that gives its rights up first; nothing when nobody cannot be become or the child
// did not finish (a child still busy after a minute is ended: a call that blocks fails the test
// without hanging it). f must not use the test macros.
std::optional<QString> as_ordinary_user(const std::function<QString()>& f);

// Where the test runs as root, gives the tree (links themselves, not what they lead to) to the user
// as_ordinary_user runs as; elsewhere nothing. False when that failed.
bool give_to_ordinary_user(const QString& tree);

// Lets others pass the folder root (a temporary folder is the user's alone) and gives the tree to the
// ordinary user as above. False when that failed.
bool hand_to_ordinary_user(const QString& root);

} // namespace kolmo::test
