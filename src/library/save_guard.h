#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QString>

#include <optional>

namespace kolmo {

inline const QString SAVE_GUARD_TITLE = QStringLiteral("Опасное сохранение остановлено");

// Why the library's file must not be overwritten with this body now, or nothing when it may.
// The disk is tested first (vanished, a link of its chain turned to another file, changed), then
// the body (missing, emptied, collapsed, name lost); a confirmed deletion in this library waives
// the two count checks only.
std::optional<QString> _save_guard_reason(const SourceMeta& meta, const xml::ElementPtr& body,
                                          bool deletion_confirmed);

// The whole text the user is shown when the guard stops a save.
QString _save_guard_message(const SourceMeta& meta, const QString& reason);

} // namespace kolmo
