#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace kolmo::test {

// What f gives when run by a user whom file modes hold back: this one, or, where the test runs as
// root (whom they do not hold back), "nobody" (uid and gid 65534, no other groups) in a child
// process; nothing when the child cannot become nobody or gives no answer. Only what f returns
// comes back: the child's other effects stay on disk, its memory does not.
std::optional<QString> as_ordinary_user(const std::function<QString()>& f);

} // namespace kolmo::test
