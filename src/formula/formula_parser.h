#pragma once
#include "formula/formula_tree.h"

#include <QString>

namespace kolmo::formula {

// The whole text read as one expression. Throws FormulaSyntaxError when it is not one (the text
// too long or nested too deep included); builds no tree then.
Tree parse_formula(const QString& source);

} // namespace kolmo::formula
