#pragma once
#include "app/error.h"

namespace kolmo {

// A failed file operation, with the system's own text and, where known, its error number (errno;
// the Windows error code on Windows), from which the Russian cause is told.
class OsError : public Error {
public:
    explicit OsError(const QString& message, int code = 0) : Error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_ = 0;
};

// A write refused because a name it works with was moved between its steps: the temporary file or
// the file it replaces now leads to another file. The message is the Russian cause, naming the
// file; the writer puts it after its own head ("Не удалось сохранить библиотеку …: ").
class SwappedFileError : public Error {
public:
    using Error::Error;
};

// A refusal of the file-safety chain: a prepared library that must not replace the old one.
class ValidationError : public Error {
public:
    using Error::Error;
};

} // namespace kolmo
