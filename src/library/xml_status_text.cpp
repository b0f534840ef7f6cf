/*
 * Turns a pugixml parse status into a fixed Russian phrase through one switch that keeps no state,
 * so calls may come in any order and from several threads.
 */
#include "library/xml_status_text.h"

namespace kolmo::xml {

QString xml_status_text(pugi::xml_parse_status status) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point to
    // a status without a phrase.
    switch (status) {
    case pugi::status_ok: return QStringLiteral("ошибок нет");
    case pugi::status_file_not_found: return QStringLiteral("файл не найден");
    case pugi::status_io_error: return QStringLiteral("ошибка чтения");
    case pugi::status_out_of_memory: return QStringLiteral("недостаточно памяти");
    case pugi::status_internal_error: return QStringLiteral("внутренняя ошибка разбора");
    case pugi::status_unrecognized_tag: return QStringLiteral("нераспознанная разметка");
    // pugixml reports a broken declaration and a broken processing instruction with one status, so
    // the phrase names both.
    case pugi::status_bad_pi: return QStringLiteral("ошибка в инструкции обработки или объявлении XML");
    case pugi::status_bad_comment: return QStringLiteral("ошибка в комментарии");
    case pugi::status_bad_cdata: return QStringLiteral("ошибка в секции CDATA");
    case pugi::status_bad_doctype: return QStringLiteral("ошибка в объявлении типа документа");
    case pugi::status_bad_pcdata: return QStringLiteral("ошибка в тексте");
    case pugi::status_bad_start_element: return QStringLiteral("ошибка в открывающем теге");
    case pugi::status_bad_attribute: return QStringLiteral("ошибка в атрибуте");
    case pugi::status_bad_end_element: return QStringLiteral("ошибка в закрывающем теге");
    case pugi::status_end_element_mismatch: return QStringLiteral("закрывающий тег не соответствует открывающему");
    case pugi::status_append_invalid_root: return QStringLiteral("узлы нельзя добавить к этому корню");
    case pugi::status_no_document_element: return QStringLiteral("нет корневого элемента");
    }
    // A value that matches no case, such as a status added by another pugixml release, falls
    // through to this general phrase instead of an empty text.
    return QStringLiteral("документ не является корректным XML");
}

} // namespace kolmo::xml
