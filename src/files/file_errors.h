#pragma once
#include "app/error.h"

namespace kolmo {

// A file operation that failed (OsError) or was refused because a name moved between a write's
// steps (SwappedFileError). A writer catches both as this, once, and puts the cause after its own
// head ("Не удалось сохранить библиотеку …: ").
class FileError : public Error {
public:
    using Error::Error;
    // The Russian cause, told for a failure in folder.
    virtual QString cause(const QString& folder) const = 0;
};

// A failed file operation, with the system's own text and, where known, its error number (errno;
// the Windows error code on Windows), from which the Russian cause is told.
class OsError : public FileError {
public:
    explicit OsError(const QString& message, int code = 0) : FileError(message), code_(code) {}
    int code() const noexcept { return code_; }
    // "<cause> (<system text>)"; defined with the other failure texts.
    QString cause(const QString& folder) const override;

private:
    int code_ = 0;
};

// A write refused because a name it works with was moved between its steps: the temporary file or
// the file it replaces now leads to another file. The message is the Russian cause, naming the file.
class SwappedFileError : public FileError {
public:
    using FileError::FileError;
    QString cause(const QString&) const override { return message(); }
};

// A path the walk would not follow to its end: a link there that another may have laid, or a link
// whose target is missing. The message is the Russian cause, naming the link and, for a refused one,
// whose it or its folder is.
class PathRefusedError : public FileError {
public:
    using FileError::FileError;
    QString cause(const QString&) const override { return message(); }
};

// A refusal of the file-safety chain: a prepared library that must not replace the old one.
class ValidationError : public Error {
public:
    using Error::Error;
};

} // namespace kolmo
