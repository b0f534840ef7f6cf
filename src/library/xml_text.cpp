#include "library/xml_text.h"

#include <QHash>

#include <mutex>

namespace kolmo::xml {

namespace {
const QString g_null_text;

constexpr qsizetype MOST_KEPT_NAMES = 4096;
}

const QString& SharedText::null_text() noexcept { return g_null_text; }

SharedText intern_name(const QString& name) {
    if (name.isNull())
        return SharedText();
    static std::mutex lock;
    static QHash<QString, SharedText> table;
    const std::lock_guard<std::mutex> guard(lock);
    if (auto it = table.constFind(name); it != table.constEnd())
        return it.value();
    SharedText made(name);
    if (table.size() < MOST_KEPT_NAMES)
        table.insert(name, made);
    return made;
}

} // namespace kolmo::xml
