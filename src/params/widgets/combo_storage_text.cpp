#include "params/widgets/combo_storage_text.h"

#include "app/text.h"

#include <QComboBox>

namespace kolmo {

QString _combo_current_storage_text(const QComboBox& combo) {
    // A text typed or put back over the current item is what the field shows, so it counts.
    const int index = combo.currentIndex();
    if (index >= 0 && combo.currentText() == combo.itemText(index)) {
        const QVariant data = combo.itemData(index);
        if (data.isValid())
            return strip(data.toString());
    }
    return strip(combo.currentText());
}

} // namespace kolmo
