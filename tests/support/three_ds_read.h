#pragma once
#include "models3d/three_ds_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo::test {

// One run of the 3DS reader over bytes: the model or the failure's text, and the console lines.
struct ThreeDsRead {
    std::optional<ThreeDsModel> model;
    QString error;
    QStringList lines;
};

inline constexpr std::array<float, 3> TEST_DEFAULT_RGB{0.5f, 0.5f, 0.55f};

ThreeDsRead read_3ds_capturing(const QByteArray& bytes);

// The console lines that start with the prefix given, in order.
QStringList lines_starting(const QStringList& lines, const QString& prefix);

} // namespace kolmo::test
