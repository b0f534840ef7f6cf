#pragma once
#include <QObject>

namespace kolmo {

class ImportElementsDialog;

// Event filter для сохранения текущего выделения перед кликом.
// Qt may change the selection while it handles a press, so the rows selected before it are kept:
// a click on the check box of one of several selected rows then ticks or unticks all of them. It
// never consumes an event; Shift and Ctrl selection stay Qt's own.
class _TreeShiftClickFilter : public QObject {
    Q_OBJECT
public:
    explicit _TreeShiftClickFilter(ImportElementsDialog* dialog);
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    ImportElementsDialog* _dialog;
};

} // namespace kolmo
