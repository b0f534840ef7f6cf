/*
 * Chooses the body and name pairs to show, building names from the loaded path when no recorded
 * pairs exist.
 */
#include "library/shown_libraries.h"

#include <algorithm>

namespace kolmo {

QString path_file_name(const QString& path) {
    // Without a separator both searches give -1, so the cut falls at 0 and the whole text is kept;
    // "a/b\c" gives "c".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QList<BodyWithName> _libraries_to_show(const std::optional<QList<BodyWithName>>& bodies_with_names,
                                       const QList<xml::ElementPtr>& bodies, const QString& loaded_file_path) {
    if (bodies_with_names && !bodies_with_names->isEmpty())
        return *bodies_with_names;
    QString base = path_file_name(loaded_file_path);
    if (base.isEmpty())
        base = QStringLiteral("Библиотека");
    QList<BodyWithName> out;
    out.reserve(bodies.size());
    for (qsizetype i = 0; i < bodies.size(); ++i)
        out.append({bodies[i], bodies.size() > 1 ? base + QStringLiteral(" #") + QString::number(i + 1) : base});
    return out;
}

} // namespace kolmo
