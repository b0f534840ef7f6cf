#pragma once
#include "app/error.h"

#include <QString>

#include <functional>

namespace kolmo::test {

// The Russian text of the Error the call throws; empty when it throws none.
inline QString error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace kolmo::test
