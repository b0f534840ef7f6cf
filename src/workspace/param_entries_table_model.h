#pragma once
#include "app/progress_sink.h"
#include "planning/bulk_overview_rows.h"
#include "planning/entry_duplicates.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

class LibraryWorkspace;

// The occurrences of the selected parameters, one row per <Property>: 0 the element's caption,
// 1 its Guid, 2 the value (display text; the stored value to edit), 3 the tag. Values and tags
// are edited in place, one tag per element, each change one step of the history; an edit of a row
// whose node has left the document is refused and the row shows the library's node. Rows whose
// element gives one tag to several of them are marked (level 1), and when the values agree as
// well (level 2). A refused or failed edit is announced with its title and text for the view to
// show; the model shows nothing itself.
class ParamEntriesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ParamEntriesTableModel(LibraryWorkspace& workspace, QList<BulkEntry> entries);

    // Shows the occurrences of overview rows, one row's after the other. When they are the rows
    // shown with some left out and others added at the end, only those rows' blocks are removed
    // and inserted, the rest kept as they are; either way the model is what one made from the
    // joined lists would be. With `rows_current` the rows are as their occurrences stand, and
    // their editors are taken from them.
    void show_rows(const QList<ParamRowDataPtr>& rows, bool rows_current = false);
    // Shows the list given, as the model made with it does (a model reset).
    void show_list(QList<BulkEntry> entries);
    // The editor that every occurrence with an editor has, when they all have the same one.
    std::optional<KolmoValueEditorSpec> common_editor_spec() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Gives one value (column 2) or one tag (column 3) to the listed source rows (none: all rows),
    // in their order; `progress` is shown each position before its row and asked whether to stop
    // there. A tag that would repeat in any element refuses the whole batch. Returns the rows
    // written; the written ones are one step of the history.
    int apply_to_all(int column, const QString& new_value, const std::optional<QList<int>>& only_rows = std::nullopt,
                     ProgressSink* progress = nullptr);

    void _rebuild_duplicate_maps();

    // True while one of its edits writes and commits: the signals the workspace gives meanwhile
    // are the model's own.
    bool editing() const { return editing_; }

    const QList<BulkEntry>& entries() const { return entries_; }
    int duplicate_level(int row) const;
    QString duplicate_note(int row) const { return mark(row).note; }

    inline static const QStringList HEADERS = {QStringLiteral("Наименование"), QStringLiteral("GUID"),
                                               QStringLiteral("Значение"), QStringLiteral("Тег")};

signals:
    // An edit refused before anything changed (a tag that would repeat).
    void edit_refused(const QString& title, const QString& text);
    // An edit that failed and was put back.
    void edit_failed(const QString& title, const QString& text);
    // An edit refused, nothing written, because rows name nodes no longer in the document (a
    // change from outside since they were read): the view must read its rows again.
    void rows_outdated();

private:
    // The occurrences of one overview row (or the list given), at `start` in the joined list.
    struct Block {
        ParamRowDataPtr row;   // null for the list given
        quint32 id;
        qsizetype start;
        qsizetype size;
        // Its occurrences' editors: whether any has one, the first, and whether another differs.
        bool has_spec = false;
        bool specs_differ = false;
        std::optional<KolmoValueEditorSpec> spec;
    };
    void announce(const QList<int>& roles);
    // `placed_at`: where its occurrences stand in the joined list already (they join the duplicates
    // later); else they are appended.
    void add_block(ParamRowDataPtr row, const QList<BulkEntry>& entries, bool row_current = false,
                   std::optional<qsizetype> placed_at = std::nullopt);
    // The joined list made of the rows' occurrences alone; the start of each row's, and the end.
    QList<qsizetype> place_rows(const QList<ParamRowDataPtr>& rows);
    // Every block's occurrences to the duplicates, which hold none.
    void add_all_to_duplicates();
    // Room for `n` occurrences in the joined list, grown as a list grows.
    void make_room(qsizetype n);
    const QList<BulkEntry>& block_entries(const Block& b) const { return b.row ? b.row->elements : given_; }
    // The occurrence of a row in the duplicates' terms; none outside every block.
    std::optional<EntryDuplicates::Place> place(int row) const;
    EntryDuplicates::Mark mark(int row) const;

    LibraryWorkspace& workspace_;
    QList<BulkEntry> entries_;
    QList<BulkEntry> given_;        // the list the model was made with, while it is shown
    QList<Block> blocks_;
    quint32 next_block_ = 0;
    mutable EditorCache editors_;   // keyed by tag text, so it holds across edits
    EntryDuplicates duplicates_;
    bool editing_ = false;
};

// The texts of a mass tag refusal: the elements (first five shown) where the tag would repeat.
QString mass_tag_refusal_text(const QString& new_tag, const QList<xml::ElementPtr>& conflicting);
// The elements of the batch where giving the tag would make it repeat, in the batch's order.
QList<xml::ElementPtr> mass_tag_conflicts(const QList<BulkEntry>& batch, const QString& new_tag);

} // namespace kolmo
