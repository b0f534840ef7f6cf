#pragma once
#include "app/error.h"

namespace kolmo::tables {

// The user stopped a table export or import; its text is the one the cancel box shows. Kept apart
// from every failure so that no failure is ever shown as a cancel.
class Cancelled : public Error {
public:
    using Error::Error;
};

} // namespace kolmo::tables
