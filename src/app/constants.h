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

// Raw archive comment of a library archive that came without one (85 ASCII bytes, no terminator).
inline const QByteArray DEFAULT_LIBX_COMMENT = QByteArrayLiteral(
    "Quorvanta.Visualization.Libx.VisualizationModelsLibrary, Quorvanta.Visualization.Libx");

} // namespace kolmo
