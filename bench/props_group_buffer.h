#pragma once
// The parameter clipboard holding a 30-parameter group, as copying the group "Размеры" fills it.
#include "params/props_copy_buffer.h"

namespace kolmo::bench {

inline PropsCopyBuffer group_buffer(int size = 30) {
    PropsCopyBuffer buf;
    for (int p = 0; p < size; ++p)
        buf.props.append({{QStringLiteral("Name"), QStringLiteral("Размеры|P%1").arg(p)},
                          {QStringLiteral("Value"), QString::number(p * 10)},
                          {QStringLiteral("Tag"), QStringLiteral("T%1 info float|mm|false").arg(p)}});
    buf.label = QStringLiteral("группа «Размеры» (%1 пар.)").arg(size);
    buf.kind = PROPS_BUFFER_GROUP;
    buf.group_name = QStringLiteral("Размеры");
    return buf;
}

} // namespace kolmo::bench
