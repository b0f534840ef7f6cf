#pragma once
#include "library/xml_element.h"
#include "undo/command.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kolmo {

class UndoContext;

// Everything a model step needs besides the undo context and the element. A content is absent when the
// model file does not exist; an empty byte array is a file of length 0.
struct ModelAssetCommandArgs {
    QString library_path;
    bool is_libx = false;
    QString archive_path;
    QString disk_path;
    std::optional<QByteArray> before_data;
    std::optional<QByteArray> after_data;
    QString description;
};

inline const QString MODEL_ASSET_RELEASED = QStringLiteral("Данные операции модели уже очищены из обратимого кэша.");
inline const QString MODEL_ASSET_FAILED = QStringLiteral("Не удалось изменить файл модели.");
inline const QString MODEL_ASSET_OUTSIDE_CONTENT =
    QStringLiteral("Путь файла модели выходит за пределы папки Content библиотеки. Изменение модели отклонено.");

// A path as a model step holds it: absolute and normalised; empty stays empty.
QString _model_command_path(const QString& path);

// The undo step of a change of one element's model file: keeps the file's whole content before and
// after, and has the undo context bring the file to either state. It never lets an error out: every
// refusal is a false result with the reason in last_error.
class ModelAssetCommand : public Command {
public:
    ModelAssetCommand(UndoContext* context, xml::ElementPtr element, ModelAssetCommandArgs args);

    bool execute() override { return _apply(after_data_, before_data_); }
    bool undo() override { return _apply(before_data_, after_data_); }
    QString get_description() const override { return description_; }
    qint64 get_memory_size() const override;
    void release_cache() override;
    QString last_error() const override { return last_error_; }
    QList<xml::ElementPtr> touched_elements() const override;
    bool changes_structure() const override { return false; }

    const xml::ElementPtr& element() const { return element_; }
    const QString& element_guid() const { return element_guid_; }
    const QString& library_path() const { return library_path_; }
    bool is_libx() const { return is_libx_; }
    const QString& archive_path() const { return archive_path_; }
    const QString& disk_path() const { return disk_path_; }
    const std::optional<QByteArray>& before_data() const { return before_data_; }
    const std::optional<QByteArray>& after_data() const { return after_data_; }

private:
    bool _apply(const std::optional<QByteArray>& desired, const std::optional<QByteArray>& expected);
    bool _paths_inside_library() const;

    UndoContext* context_;
    xml::ElementPtr element_;
    QString element_guid_;
    QString library_path_;
    bool is_libx_;
    QString archive_path_;
    QString disk_path_;
    std::optional<QByteArray> before_data_;
    std::optional<QByteArray> after_data_;
    QString description_;
    QString last_error_;
};

} // namespace kolmo
