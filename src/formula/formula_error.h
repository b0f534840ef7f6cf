#pragma once
#include "app/error.h"

namespace kolmo {

// The text is not one expression of the formula grammar. Only this failure sends a formula on to
// the fallbacks; its message is the parser's own and never carries the expression.
class FormulaSyntaxError : public Error {
public:
    using Error::Error;
};

// The expression parsed but was refused or could not be computed; the message already holds the
// "Ошибка вычисления формулы '<expression>': " frame.
class FormulaEvalError : public Error {
public:
    using Error::Error;
};

// A refusal or fault inside the walker, an operation or a function: its bare message, framed by
// safe_eval on the way out.
class FormulaFault : public Error {
public:
    using Error::Error;
};

} // namespace kolmo
