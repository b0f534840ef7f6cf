#include "params/widgets/combo_storage_text.h"

#include "app/text.h"

#include <QComboBox>

namespace kolmo {

QString _combo_current_storage_text(const QComboBox& combo) {
    const int index = combo.currentIndex();
    if (index >= 0) {
        const QVariant data = combo.itemData(index);
        if (data.isValid())
            return strip(data.toString());
    }
    return strip(combo.currentText());
}

} // namespace kolmo
