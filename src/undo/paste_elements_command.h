#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

class PasteArchiveRead;
class UndoContext;

// One node a paste put into the target document: `element` (with its subtree) sits among the
// children of `container` at `index`. Item records also name the logical parent the user pasted
// into (the folder <Item> or the <Body>); type records leave it null.
struct PasteRecord {
    xml::ElementPtr container;
    xml::ElementPtr element;
    std::optional<qsizetype> index;   // absent: appended
    xml::ElementPtr parent;
};

// One file the paste created in the target library: its archive name ("Content/…") and its bytes.
struct PasteAsset {
    QString name;
    QByteArray data;
};

inline const QString PASTE_UNAVAILABLE = QStringLiteral("Данные операции вставки уже недоступны.");
inline const QString PASTE_BATCH_CHANGED = QStringLiteral("Вставленный пакет уже изменён или удалён из целевой библиотеки.");
inline const QString PASTE_FILE_CHANGED = QStringLiteral(
    "Связанный файл был изменён после вставки. Отмена остановлена, чтобы не удалить пользовательские данные.");
inline const QString PASTE_FILES_NOT_REMOVED = QStringLiteral("Не удалось безопасно удалить связанные файлы вставленного пакета.");
inline const QString PASTE_UNDO_FAILED = QStringLiteral("Не удалось атомарно удалить весь вставленный пакет.");
inline const QString PASTE_ALREADY_IN_TARGET = QStringLiteral("Один из элементов уже находится в целевой библиотеке.");
inline const QString PASTE_FILES_NOT_RESTORED = QStringLiteral("Не удалось безопасно вернуть связанные файлы в целевую библиотеку.");
inline const QString PASTE_REDO_FAILED = QStringLiteral("Не удалось повторно вставить весь пакет элементов.");
inline const QString PASTE_BAD_ASSET_NAME = QStringLiteral("Некорректный путь файла библиотеки");
inline const QString PASTE_ASSET_OUTSIDE_CONTENT = QStringLiteral("Файл выходит за пределы папки Content");

// Атомарная вставка элементов, типов и файлов в целевую библиотеку.
// The undo step of one element paste. The paste inserts the batch itself and records this command
// as executed; undo takes the pasted copies, the KRVT types it added and the files it created out of
// the target library, and execute puts them back into that same library, each all or nothing. The
// records share the document's own element objects; every test and removal goes by identity. A
// file changed after the paste is never removed or overwritten. No error leaves undo or execute.
class PasteElementsCommand : public Command {
public:
    PasteElementsCommand(UndoContext* context, QList<PasteRecord> item_records, QList<PasteRecord> type_records,
                         QList<PasteRecord> created_node_records, QList<PasteAsset> assets, QString target_path,
                         bool target_is_libx, QStringList source_names, QString target_name);

    // Whether element is, by identity, a direct child of container.
    static bool _contains(const xml::ElementPtr& container, const xml::ElementPtr& element);
    // Takes element out of container when it is a direct child; false, nothing changed, otherwise.
    static bool _remove(const xml::ElementPtr& container, const xml::ElementPtr& element);
    // Puts the record's element into its container at its index, clamped to the container's length.
    // Throws when the record lacks its container or element.
    static void _insert(const PasteRecord& record);

    // "\" as "/", leading, empty and "." components dropped; throws "Некорректный путь файла
    // библиотеки" for a name with no component left or a ".." component. Letter case stays.
    static QString _normalise_asset_name(const QString& name);
    // The asset's file below the folder library's Content folder; throws the normalisation error or
    // "Файл выходит за пределы папки Content".
    QString _disk_asset_path(const QString& archive_name) const;
    // What the target holds now under the assets' names, by lower-cased normalised name. Throws
    // when the target cannot be read or a name is refused.
    QHash<QString, QByteArray> _current_asset_data() const;
    // Не удаляем и не перезаписываем файл, изменённый после вставки.
    // True when every asset is absent from the target or holds exactly its pasted bytes.
    bool _assets_are_safe() const;
    // Writes or removes the assets in the folder library's Content folder, all or nothing.
    bool _set_disk_assets(bool present);
    // Brings every asset to the requested state under the safety rule.
    bool _set_assets_present(bool present);
    // Gives the batch's elements, and every <Item> inside them, the new-element mark or takes it away.
    void _mark_new(bool present);

    // Повторно вставить пакет строго в ту же целевую библиотеку.
    bool execute() override;
    // Удалить только вставленные копии; библиотека-источник не меняется.
    bool undo() override;
    QString get_description() const override;
    // A redo brings the pasted copies back as new elements; an undo takes them out again.
    ParamIndexUpdate index_update(bool undone) const override;
    // The serialised length of every record's element plus the assets' bytes, counted afresh.
    qint64 get_memory_size() const override;
    void release_cache() override;

    const QList<PasteRecord>& item_records() const { return item_records_; }
    const QList<PasteRecord>& type_records() const { return type_records_; }
    const QList<PasteAsset>& assets() const { return assets_; }
    const QString& target_path() const { return target_path_; }
    bool target_is_libx() const { return target_is_libx_; }
    const QStringList& source_names() const { return source_names_; }
    const QString& target_name() const { return target_name_; }
    UndoContext* context() const { return context_; }

private:
    // The same, over one reading of the target archive shared within an undo or a redo.
    QHash<QString, QByteArray> current_asset_data(PasteArchiveRead& archive) const;
    bool assets_are_safe(PasteArchiveRead& archive) const;
    bool set_assets_present(bool present, PasteArchiveRead& archive);
    // Rewrites that archive with the assets left out (false) or added where missing (true).
    bool _rewrite_libx_assets(bool present, PasteArchiveRead& archive);

    bool released() const;
    bool undo_steps();
    bool redo_steps();
    void take_xml_out();
    void put_xml_back();

    UndoContext* context_;
    QList<PasteRecord> item_records_;
    QList<PasteRecord> type_records_;
    QList<PasteRecord> created_node_records_;
    QList<PasteAsset> assets_;
    QString target_path_;
    bool target_is_libx_;
    QStringList source_names_;
    QString target_name_;
};

} // namespace kolmo
