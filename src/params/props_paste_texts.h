#pragma once
#include "params/props_copy_buffer.h"
#include "params/props_paste_plan.h"

#include <QString>

// What a parameter paste tells the user: the question before it, the undo step's description and
// the report after it. The counts are those of the plan.
namespace kolmo {

QString _props_paste_question(const PropsCopyBuffer& buf, const QString& target_label, const PropsPasteStats& stats);
QString _props_paste_description(const PropsCopyBuffer& buf, qsizetype affected);
QString _props_paste_result(qsizetype affected, const PropsPasteStats& stats);

} // namespace kolmo
