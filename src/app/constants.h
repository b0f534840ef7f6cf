#pragma once
#include <QByteArray>
#include <QString>

namespace kolmo {

inline const QString APP_NAME = QStringLiteral("Редактор библиотек KOLMO");
inline const QString APP_VERSION = QStringLiteral("1.4.8");
inline const QString SETTINGS_ORGANIZATION = QStringLiteral("KOLMO");
inline const QString SETTINGS_APPLICATION = QStringLiteral("ViduduvIroduv");
inline const QString LOCAL_DATA_FOLDER_NAME = QStringLiteral("libxEditorKolmo");
inline const QString NO_GROUP_TITLE = QStringLiteral("Разное");
inline const QString EXCEL_TEMPLATE_SHEET_NAME = QStringLiteral("шаблон");
inline const QString CAPTION_TAG = QStringLiteral("Caption");
inline const QString CAPTION_DISPLAY_NAME = QStringLiteral("Имя по библиотеке");
inline const QString CAPTION_PARAM_NAME = NO_GROUP_TITLE + QStringLiteral("|") + CAPTION_DISPLAY_NAME;
// A report's line for what the verb was handed and left alone: it was deleted, or its library
// closed or loaded again, before the verb ran.
inline const QString LEFT_DOCUMENT_LINE = QStringLiteral("Пропущено (больше нет в открытых библиотеках): ");
// The same for what was to go into a folder or a library that has left.
inline const QString LEFT_TARGET_LINE = QStringLiteral("Пропущено (место назначения больше не в открытых библиотеках): ");
// That line after a report's text ("\n" + head + count), or nothing when nothing was left alone.
inline QString skipped_line(const QString& head, qsizetype count) {
    return count > 0 ? u'\n' + head + QString::number(count) : QString();
}

// Raw archive comment of a library archive that came without one (85 ASCII bytes, no terminator).
inline const QByteArray DEFAULT_LIBX_COMMENT = QByteArrayLiteral(
    "Quorvanta.Visualization.Libx.VisualizationModelsLibrary, Quorvanta.Visualization.Libx");

} // namespace kolmo
