/*
 * Turns item properties into one comparable line and builds numbered element conflicts for tests.
 */
#include "support/bulk_fixtures.h"

#include "support/item_builder.h"

#include <QStringList>

namespace kolmo::test {

QString render_properties(const xml::ElementPtr& item) {
    const xml::ElementPtr props = item->find(u"Properties");
    // A missing Properties child gives a marker, while one without children gives an empty string,
    // so the two cases stay distinct.
    if (!props)
        return QStringLiteral("(нет Properties)");
    QStringList out;
    for (const xml::ElementPtr& p : props->children()) {
        QStringList attrs;
        for (const xml::Attribute& a : p->attributes())
            attrs << a.first + QLatin1Char('=') + a.second;
        out << attrs.join(QLatin1Char(','));
    }
    return out.join(QStringLiteral(" | "));
}

// With n zero or negative the loop does not run and the list is empty.
QList<ElementConflict> numbered_conflicts(int n) {
    QList<ElementConflict> out;
    for (int i = 0; i < n; ++i)
        out.append({make_item(QStringLiteral("g%1").arg(i), QStringLiteral("Э%1").arg(i)), QStringLiteral("причина")});
    return out;
}

} // namespace kolmo::test
