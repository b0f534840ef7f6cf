#pragma once
#include <QByteArray>
#include <QString>

#include <expected>

namespace kolmo::xml {

// The name in a document's XML declaration (encoding="..."), or the empty text when it names none.
QByteArray declared_encoding(const QByteArray& bytes);

// The document as UTF-8 without a byte-order mark: a UTF-16/32 byte-order mark or the encoding the
// declaration names (windows-1251, cp866, ...) is converted; UTF-8 is checked, not repaired.
std::expected<QByteArray, QString> xml_to_utf8(QByteArray bytes);

// Whether xml_to_utf8 takes these bytes as they are, only checking them: no byte-order mark, and
// a declaration naming UTF-8, ASCII or no encoding at all.
bool read_as_utf8(const QByteArray& bytes);

// The check xml_to_utf8 makes of UTF-8 text, for a text arriving in blocks into one buffer that
// stays put: each block is checked as it comes, a letter cut off by a block's end with the next.
class Utf8Check {
public:
    explicit Utf8Check(const char* text) : text_(text) {}
    // The first n bytes have arrived; last: there are no more.
    void arrived(size_t n, bool last);
    // Whether every byte checked so far passes.
    bool passed() const { return !bad_; }

private:
    const char* text_;
    size_t checked_ = 0;
    bool bad_ = false;
};

} // namespace kolmo::xml
