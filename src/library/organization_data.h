#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <utility>

namespace kolmo {

inline const QString NO_VALUE_FOLDER_DEFAULT_NAME = QStringLiteral("Без значения");
inline const QString NO_VALUE_IN_TARGET = QStringLiteral("target");
inline const QString NO_VALUE_AT_ROOT = QStringLiteral("root");

// What to do with an element that lacks a level's value (the index of the organize dialog's choice).
enum NoParamAction { NO_PARAM_LEAVE = 0, NO_PARAM_TO_FOLDER = 1, NO_PARAM_TO_TARGET = 2 };

// The organize dialog's plan of a folder layout, the one thing the dialog hands on. Fields in the
// order the dialog reads them; the defaults are what an untouched dialog gives.
struct OrganizationData {
    QList<xml::ElementPtr> elements;              // laid out in this order
    QList<std::pair<QString, QString>> tags;      // levels: (tag, prefix), outermost first
    bool simple_mode = false;                     // everything straight into the target
    xml::ElementPtr target_folder;                // a folder Item or the library Body; null: none chosen
    SourceMetaPtr target_meta;                    // the target's library; null: none chosen
    bool create_new_folder = false;
    QString new_folder_name;                      // trimmed
    bool create_folders = true;
    bool case_insensitive = true;
    int no_param_action = NO_PARAM_LEAVE;
    QString no_value_folder_location = NO_VALUE_IN_TARGET;
    QString no_value_folder_name = NO_VALUE_FOLDER_DEFAULT_NAME;   // trimmed, never empty
};

} // namespace kolmo
