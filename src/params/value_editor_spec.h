#pragma once
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <optional>

class QDebug;

namespace kolmo {

// One entry of a drop-down list: (displayed label, stored value).
using KolmoChoice = QPair<QString, QString>;
using KolmoChoices = QList<KolmoChoice>;

// Описание редактора значения, который KOLMO связывает с тегом.
// An immutable value: fields are set once by the constructor and only read afterwards.
class KolmoValueEditorSpec {
public:
    // An empty kind; exists only so that QVariant and Qt containers can hold the type.
    KolmoValueEditorSpec() = default;
    explicit KolmoValueEditorSpec(QString kind, KolmoChoices choices = {}, QString unit = {},
                                  std::optional<bool> locked = std::nullopt,
                                  QString default_display = {})
        : kind_(std::move(kind)), choices_(std::move(choices)), unit_(std::move(unit)),
          locked_(locked), default_display_(std::move(default_display)) {}

    // "string", "float", "int", "bool" or "combo".
    const QString& kind() const { return kind_; }
    const KolmoChoices& choices() const { return choices_; }
    const QString& unit() const { return unit_; }
    // true: the host locks the value; false: editable in the host; nothing: the tag does not say.
    std::optional<bool> locked() const { return locked_; }
    // For a combo: the label shown for an empty stored value.
    const QString& default_display() const { return default_display_; }

    friend bool operator==(const KolmoValueEditorSpec&, const KolmoValueEditorSpec&) = default;

private:
    QString kind_;
    KolmoChoices choices_;
    QString unit_;
    std::optional<bool> locked_;
    QString default_display_;
};

size_t qHash(const KolmoValueEditorSpec& spec, size_t seed = 0) noexcept;
QDebug operator<<(QDebug dbg, const KolmoValueEditorSpec& spec);

// Editors the host shows for three tags whose tag text describes none, keyed by tag key.
extern const QHash<QString, KolmoValueEditorSpec> KOLMO_TAG_EDITOR_SPECS;

} // namespace kolmo

Q_DECLARE_METATYPE(kolmo::KolmoValueEditorSpec)
