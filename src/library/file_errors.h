#pragma once
#include "app/error.h"

namespace kolmo {

// A failed file operation, with the system's own text.
class OsError : public Error {
public:
    using Error::Error;
};

// A refusal of the file-safety chain: a prepared library that must not replace the old one.
class ValidationError : public Error {
public:
    using Error::Error;
};

} // namespace kolmo
