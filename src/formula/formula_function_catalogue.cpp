/*
 * Builds the help entries for the formula functions, as the computed-parameter dialog lists them.
 * Each row passes through one helper that decodes the UTF-8 literals and joins the sample formula
 * with its explanation. The list is filled during static initialisation, so static initialisers in
 * other source files must not read it. The texts are for display: a row here does not make a
 * function callable, which takes an entry in SAFE_FUNCS.
 */
#include "formula/formula_function_catalogue.h"

namespace kolmo {

namespace {

// The example becomes two lines, such as "abs(%ElementTag_Offset%)" and below it "  → Возвращает
// модуль смещения".
FormulaFunctionTemplate item(const char* signature, const char* description, const char* formula,
                             const char* explanation) {
    return {QString::fromUtf8(signature), QString::fromUtf8(description),
            QString::fromUtf8(formula) + QStringLiteral("\n  → ") + QString::fromUtf8(explanation)};
}

} // namespace

// Rows follow the order of SAFE_FUNCS. In the hundreds samples a length of 1234 gives 12.34, then
// 13 and 1300 with ceil, or 12 and 1200 with floor.
const QList<FormulaFunctionTemplate> FORMULA_FUNCTION_CATALOGUE = {
    item("round(x, n)", "Округлить число до n знаков", "round(%ElementTag_Length%, 2)",
         "Округляет значение длины до двух знаков"),
    item("abs(x)", "Модуль числа", "abs(%ElementTag_Offset%)", "Возвращает модуль смещения"),
    item("min(a, b, ...)", "Минимум из значений", "min(%ElementTag_LengthA%, %ElementTag_LengthB%)",
         "Находит минимальную длину"),
    item("max(a, b, ...)", "Максимум из значений", "max(%ElementTag_LengthA%, %ElementTag_LengthB%)",
         "Выбирает максимальное значение"),
    item("int(x)", "Преобразовать в целое", "int(%ElementTag_Count%)", "Округляет количество до целого"),
    item("float(x)", "Преобразовать в число", "float(%TextTag_Value%)", "Преобразует текстовое значение в число"),
    item("str(x)", "Преобразовать в текст", "'Количество: ' + str(%ElementTag_Count%)", "Преобразует число в текст"),
    item("ceil(x)", "Округление вверх", "ceil(%ElementTag_Length% / 100) * 100", "Округляет длину вверх до сотен"),
    item("floor(x)", "Округление вниз", "floor(%ElementTag_Length% / 100) * 100", "Округляет длину вниз до сотен"),
    item("ifelse(условие, да, нет)", "Выбрать результат по условию",
         "ifelse(%TextTag_ThroughProfileNode% == 'Шарнирный', 'Шарнир', 'Другой')",
         "Сравнивает отображаемую подпись выбранного пункта списка"),
    item("when(условие, значение)", "Вернуть значение только при совпадении",
         "when(%TextTag_NodeProfileSign% == 'Гидрант', 'Гидрант')",
         "Несовпавшие элементы попадут в ошибки и не будут применены как успешные"),
};

} // namespace kolmo
