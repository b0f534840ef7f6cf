#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

namespace kolmo {

// What a caller that also edits the property's value passes besides the tag text.
struct KolmoTagDefinitionOptions {
    QString current_value = {}; // the property's current stored value
    bool include_value = false; // show and edit the current value; otherwise get_value() is empty
};

// Визуальный конструктор служебного описания тега KOLMO.
// The user names the tag, picks the value kind, and for a list fills its choices and default;
// for numbers picks a unit; sets the host lock; and, when asked for, edits the current value.
// Run it with exec(); after Accepted read get_tag() and, with include_value, get_value().
// It touches no library data.
class KolmoTagDefinitionDialog : public QDialog {
    Q_OBJECT

public:
    struct TypeLabel {
        QString label; // shown in the kind selector
        QString kind;  // "plain", or the value editor kind
    };
    static const QList<TypeLabel> TYPE_LABELS;

    explicit KolmoTagDefinitionDialog(QWidget* parent = nullptr, const QString& tag = QString(),
                                      const KolmoTagDefinitionOptions& options = {});

    // Results, read after exec() returned Accepted.
    QString get_tag() const;
    QString get_value() const;

    // Choice rows of the table as (display, stored) pairs: cells trimmed, blank rows left out,
    // an empty stored text replaced by the display.
    QList<QPair<QString, QString>> _choice_rows() const;
    // A decimal typed into a number field comes with a point (value_edit_text).
    QString _current_value_text() const;
    void _add_choice(const QString& display, const QString& stored);
    void _remove_selected_choices();
    void _rebuild_default_combo();
    void _refresh_current_value_editor(const QString& raw_value = QString());
    void _update_type_ui();
    void _on_type_changed();

    void accept() override;

private:
    QString current_kind() const;
    QWidget* build_choices_group();

    QLineEdit* base_tag_le = nullptr;
    QComboBox* type_combo = nullptr;
    QLineEdit* current_value_le = nullptr;
    QComboBox* current_value_combo = nullptr;
    QStackedWidget* current_value_stack = nullptr;
    QLabel* current_value_label = nullptr;
    QComboBox* unit_le = nullptr;
    QLabel* unit_label = nullptr;
    QCheckBox* lock_cb = nullptr;
    QGroupBox* combo_group = nullptr;
    QTableWidget* choices_table = nullptr;
    QComboBox* default_combo = nullptr;

    bool _updating_defaults = false;
    bool _include_value = false;
    QString _last_value_kind;
};

} // namespace kolmo
