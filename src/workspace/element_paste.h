#pragma once
// The element paste: the copy buffer pasted into a folder or the root of a loaded library, in its
// stages from the target's resolution to the recorded undo step. Widget-free: what it asks and
// shows, and its progress dialog, come through ElementPasteUi; once its elements are in or taken
// back, the workspace's rebuild brings the indexes along and signals the views.
#include "library/copy_buffer.h"
#include "library/xml_element.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo {

class LibraryWorkspace;

inline const QString PASTE_BUFFER_ABSENT = QStringLiteral("Буфер пуст. Сначала скопируйте элемент.");
inline const QString PASTE_NO_ROW = QStringLiteral("Выберите целевую папку или библиотеку");
inline const QString PASTE_WRONG_ROW = QStringLiteral("Вставлять можно только в папку или корень библиотеки");
inline const QString PASTE_NO_TARGET_ELEMENT = QStringLiteral("Не удалось определить целевой элемент");
inline const QString PASTE_NO_TARGET_LIBRARY = QStringLiteral("Не найдена целевая библиотека");
inline const QString PASTE_BUFFER_EMPTY = QStringLiteral("Буфер пуст");
inline const QString PASTE_NOTHING_LEFT = QStringLiteral("Все элементы уже есть в библиотеке. Нечего вставлять.");
inline const QString PASTE_FILES_FAILED = QStringLiteral("Ошибка при копировании файлов: ");
inline const QString PASTE_ROLLBACK_FAILED = QStringLiteral("Не удалось полностью откатить частично выполненную вставку.");

enum class DuplicateChoice { Skip, NewGuids, Cancel };

// The paste's dialogs. The window shows real boxes and its progress dialog; tests answer them.
struct ElementPasteUi {
    std::function<void(const QString& text)> refuse;                        // warning "Ошибка"
    std::function<bool(const QString& text)> confirm;                       // "Подтверждение вставки": Yes
    std::function<DuplicateChoice(const QString& text)> duplicates;         // "Найдены дубликаты GUID"
    std::function<std::optional<bool>()> new_guids;                         // "GUID": Да/Нет; none ends the paste
    std::function<void(const QString& title, const QString& text)> warning;
    std::function<void(const QString& title, const QString& text)> information;
    std::function<void(int maximum)> open_progress;
    std::function<void(int value)> progress_value;
    std::function<void(const QString& label)> progress_label;               // then pending events run once
    std::function<bool()> cancelled;
    std::function<void()> close_progress;
};

// How a paste ended.
enum class PasteEnd { Refused, Stopped, Cancelled, Failed, Done };

struct PasteOutcome {
    PasteEnd end = PasteEnd::Stopped;
    int items_inserted = 0;
    bool rolled_back = true;   // a cancelled or failed paste: everything it changed was taken back
};

// The numbers and names the closing report shows.
struct PasteSummary {
    int items_inserted = 0;
    QString first_caption;   // Caption of the first pasted entry
    int files_copied = 0;
    int files_renamed = 0;
    qsizetype missing_models = 0;
    int folders_copied = 0;
    int files_unsafe = 0;   // left out: their path could leave the target's Content folder
    int krvt_types_added = 0;
};

// "Вставлено: <caption>" for one element, else "Вставлено элементов: N", then the counts that are not zero.
QString paste_summary_text(const PasteSummary& summary);
QString paste_confirmation_text(qsizetype existing, qsizetype paste_count);
QString paste_duplicates_text(qsizetype dup_count, qsizetype new_count);

// Pastes buffer below target_elem (a folder <Item> or a library's <Body>; null refuses). Nothing in
// the libraries or on disk changes before the files are written; from there a cancel or a failure
// is rolled back through the paste's undo step, and a finished paste with an element inserted is
// recorded as one step.
PasteOutcome _paste_into(LibraryWorkspace& workspace, const CopyBuffer& buffer, const xml::ElementPtr& target_elem,
                         const ElementPasteUi& ui);

} // namespace kolmo
