/*
 * Pins down which text a combo box hands over for storage: the data kept with the current item if
 * it has some, even an empty string, and otherwise the text on show with its outer blanks trimmed.
 */
#include "params/value_conversion.h"
#include "params/widgets/combo_storage_text.h"

#include <QComboBox>
#include <QTest>

using namespace kolmo;

class TestComboStorageText : public QObject {
    Q_OBJECT
private slots:
    void stored_value_of_current_item() {
        QComboBox combo;
        for (const auto& [label, stored] : _kolmo_editor_choices(KOLMO_TAG_EDITOR_SPECS["throughparamsnode"]))
            combo.addItem(label, stored);
        combo.setCurrentIndex(1);
        QCOMPARE(_combo_current_storage_text(combo), QStringLiteral("Yes"));
        // An empty string given as data still counts as stored, so the result is empty and not the
        // label.
        combo.addItem(QStringLiteral("Пусто"), QString());
        combo.setCurrentIndex(2);
        QCOMPARE(_combo_current_storage_text(combo), QString());
        combo.addItem(QStringLiteral("  без данных "));
        combo.setCurrentIndex(3);
        QCOMPARE(_combo_current_storage_text(combo), QStringLiteral("без данных"));
    }

    void typed_text_without_current_item() {
        QComboBox combo;
        combo.setEditable(true);
        combo.setEditText(QStringLiteral("  свободный текст "));
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(_combo_current_storage_text(combo), QStringLiteral("свободный текст"));
    }
};

QTEST_MAIN(TestComboStorageText)
#include "test_combo_storage_text.moc"
