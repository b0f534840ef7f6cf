#pragma once
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kolmo {

// One level row: its widget, the tag list and the prefix field.
struct LevelRow {
    QWidget* widget = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* prefix_edit = nullptr;
};

// One entry of a level's tag list: the text shown and the tag it stands for.
struct LevelChoice {
    QString text;
    QString tag;
};

// How long after a removal the remaining rows are numbered again.
inline constexpr int LEVEL_RENUMBER_MS = 50;

struct LevelsEditorLook {
    int scroll_min_height = 100;
    int scroll_max_height = 150;
    bool complete_by_contains = false;   // the tag list completes what is typed, anywhere in a text
};

// The levels of a folder hierarchy, as the dialogs that lay elements out into folders edit them:
// numbered rows of a prefix and a tag ("Уровень N:", "Префикс", the tag list, "✕") in a scroll
// area, with "+ Добавить уровень" below. Both buttons ask the dialog, which adds the row, or numbers
// the rows again once a removed row is gone.
class LevelsEditor : public QWidget {
    Q_OBJECT
public:
    LevelsEditor(QList<LevelChoice> choices, LevelsEditorLook look, QWidget* parent = nullptr);

    void add_level();
    // The row leaves the reading at once and the screen on the next pass of the event loop; the
    // labels keep their numbers until update_level_numbers.
    void remove_level(QWidget* row);
    void update_level_numbers();

    const QList<LevelRow>& rows() const { return rows_; }
    // (tag, prefix without leading white space) of every row whose tag tag_of makes out of the
    // chosen entry's tag and the typed text, in row order.
    using TagReader = std::function<std::optional<QString>(const QString& data, const QString& text)>;
    QList<std::pair<QString, QString>> selected_levels(const TagReader& tag_of) const;

    // The widget inside the scroll area that holds the rows.
    QWidget* area() const { return levels_area; }

signals:
    void add_requested();                  // "+ Добавить уровень" was pressed
    void remove_requested(QWidget* row);   // the row's "✕" was pressed

private:
    const QList<LevelChoice> choices_;
    const LevelsEditorLook look_;
    QList<LevelRow> rows_;
    QScrollArea* levels_scroll = nullptr;
    QWidget* levels_area = nullptr;
    QVBoxLayout* levels_area_layout = nullptr;
};

} // namespace kolmo
