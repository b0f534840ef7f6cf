#pragma once
#include <QString>
#include <stdexcept>

namespace kolmo {

// An operation's failure with the Russian text the user is shown; the caller that owns the
// operation catches it and shows the message box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The text of any exception, for the message box of the operation that caught it.
inline QString exception_text(const std::exception& e) {
    if (auto* k = dynamic_cast<const Error*>(&e))
        return k->message();
    return QString::fromUtf8(e.what());
}

} // namespace kolmo
