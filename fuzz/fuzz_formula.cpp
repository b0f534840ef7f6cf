// libFuzzer target for the formula language: any UTF-8 text goes through the parser and the
// walker. A syntax or evaluation error is a normal answer; a crash, a hang or a memory run-away
// (caught by -timeout and -rss_limit_mb) is a fault.
#include "params/formula_calculator.h"
#include "params/formula_error.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)kolmo::FormulaCalculator::_looks_like_math(text);
    try {
        (void)kolmo::FormulaCalculator::safe_eval(text);
    } catch (const kolmo::FormulaSyntaxError&) {
    } catch (const kolmo::FormulaEvalError&) {
    }
    return 0;
}
