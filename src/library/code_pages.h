#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kolmo {

// The single-byte code pages of archive entry names. Strict: a byte or character without a mapping
// fails the whole conversion instead of being replaced.
enum class CodePage { Cp437, Cp866, Cp1251, Latin1 };

std::optional<QString> decode_code_page(CodePage cp, QByteArrayView bytes);
std::optional<QByteArray> encode_code_page(CodePage cp, QStringView text);

} // namespace kolmo
