/*
 * Turns whatever the settings store holds into one of two words, "light" or "dark". A raw value
 * goes through stored_appearance_text, which gives its text or nothing, and then through
 * normalize_appearance, which makes every text but "light" dark. The saved theme is read first and
 * serves as the fallback for the 3D background.
 */
#include "app/appearance_settings.h"

#include "app/constants.h"
#include "app/text.h"

#include <QStringList>

namespace kolmo {

std::unique_ptr<QSettings> _app_settings() {
    return std::make_unique<QSettings>(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
}

QString normalize_appearance(QStringView value) {
    return lower(value) == u"light" ? QStringLiteral("light") : QStringLiteral("dark");
}

std::optional<QString> stored_appearance_text(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? std::optional<QString>(QStringLiteral("true")) : std::nullopt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Zero counts as empty, while 1 becomes "1", which then normalizes to "dark".
        return value.toDouble() == 0.0 ? std::nullopt : std::optional<QString>(value.toString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // A comma in an ini value reads back as a list; its text form is never a theme name.
        const QStringList parts = value.toStringList();
        // The brackets keep even a one-item list from matching: a list holding just "light" gives
        // "[light]", hence "dark".
        if (parts.isEmpty())
            return std::nullopt;
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
        return QString::fromLatin1(value.typeName());
    }
}

QString _saved_ui_theme() {
    const auto settings = _app_settings();
    const auto text = stored_appearance_text(settings->value(THEME_KEY, QStringLiteral("dark")));
    return normalize_appearance(text.value_or(QStringLiteral("dark")));
}

QString _saved_3d_background() {
    const auto settings = _app_settings();
    const QString fallback = _saved_ui_theme();
    const auto text = stored_appearance_text(settings->value(BACKGROUND_3D_KEY, fallback));
    // The default passed to value() covers only a missing key; a key that is present but holds an
    // empty value ends here and takes the theme as well.
    return text ? normalize_appearance(*text) : _saved_ui_theme();
}

} // namespace kolmo
