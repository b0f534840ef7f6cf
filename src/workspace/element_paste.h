#pragma once
// The element paste: the copy buffer pasted into a folder or the root of a loaded library, in its
// stages from the target's resolution to the recorded undo step. Widget-free: what it asks and
// shows, and its progress dialog, come through ElementPasteUi; once its elements are in or taken
// back, the workspace's rebuild brings the indexes along and signals the views.
#include "library/copy_buffer.h"
#include "library/xml_element.h"

#include <QString>
#include <QStringList>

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

// The paste's dialogs, declared here and shown by a view: the window shows real boxes and its
// progress dialog; tests answer them.
class ElementPasteUi {
public:
    virtual ~ElementPasteUi() = default;
    virtual void refuse(const QString& text) = 0;                    // warning "Ошибка"
    virtual bool confirm(const QString& text) = 0;                   // "Подтверждение вставки": Yes
    virtual DuplicateChoice duplicates(const QString& text) = 0;     // "Найдены дубликаты GUID"
    virtual std::optional<bool> new_guids() = 0;                     // "GUID": Да/Нет; none ends the paste
    virtual void warning(const QString& title, const QString& text) = 0;
    virtual void information(const QString& title, const QString& text) = 0;
    virtual void open_progress(int maximum) = 0;
    virtual void progress_value(int value) = 0;
    virtual void progress_label(const QString& label) = 0;           // then pending events run once
    virtual bool cancelled() = 0;
    virtual void close_progress() = 0;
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
    QStringList unread_files;   // "<name>: <why>" for the files found but not read (census_unread_files)
    int folders_copied = 0;
    int files_unsafe = 0;   // left out: their path could leave the target's Content folder
    int krvt_types_added = 0;
};

// "Вставлено: <caption>" for one element, else "Вставлено элементов: N", then the counts that are not
// zero; the files found but not read are named, each with why ("Не скопированы файлы: N", "• …").
QString paste_summary_text(const PasteSummary& summary);
QString paste_confirmation_text(qsizetype existing, qsizetype paste_count);
QString paste_duplicates_text(qsizetype dup_count, qsizetype new_count);

// Pastes buffer below target_elem (a folder <Item> or a library's <Body>; null refuses). Nothing in
// the libraries or on disk changes before the files are written; from there a cancel or a failure
// is rolled back through the paste's undo step, and a finished paste with an element inserted is
// recorded as one step. A folder library whose Content (or a folder in it) is a link leading out of
// it refuses the paste before anything is written.
PasteOutcome _paste_into(LibraryWorkspace& workspace, const CopyBuffer& buffer, const xml::ElementPtr& target_elem,
                         ElementPasteUi& ui);

} // namespace kolmo
