#pragma once
#include <QString>

namespace kolmo {
class ComputedParameterDialog;
class OrganizeByParamDialog;
}

namespace kolmo::test {

// What the window's verbs are given over a library whose elements e1 and e2 bear the tag H and
// which holds a folder «Трубы».

// Writes the workbook the parameter import reads into `folder`, H of e1 to 10 and of e2 to 20;
// returns its path.
QString write_height_sheet(const QString& folder);

// Sets the layout dialog to lay the elements out by H below a new folder «Новая» of «Трубы»
// («Новая/1», «Новая/2»…); false when it offers no H or no «Трубы».
bool set_up_height_layout(OrganizeByParamDialog& layout);

// Sets the computed parameter dialog to write Г|Ширина, tag W, as H + 10.
void set_up_height_formula(const ComputedParameterDialog& computed);

} // namespace kolmo::test
