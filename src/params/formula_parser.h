#pragma once
#include "params/formula_tree.h"

#include <QStringView>

namespace kolmo::formula {

// The whole text read as one expression. Throws FormulaSyntaxError when it is not one (the text
// too long or nested too deep included); builds no tree then.
Tree parse_formula(QStringView text);

} // namespace kolmo::formula
