/*
 * Holds two small library documents as XML text and builds by hand the update plan that a height
 * import over their elements needs.
 */
#include "support/two_libraries.h"

#include "support/item_builder.h"

namespace kolmo::test {

const QString TWO_LIBRARIES_LIB = QStringLiteral(R"(<Stg><Body Caption="Lib"><Items aType="0">
  <Item Guid="f1" Caption="Арматура"><Items aType="0">
    <Item Guid="e1" Caption="Кран" Content="kran.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="5" Tag="H"/><Property Name="Г|Ширина" Value="3"/></Properties></Item>
  </Items></Item>
</Items></Body></Stg>)");

const QString TWO_LIBRARIES_OTHER = QStringLiteral(R"(<Stg><Body Caption="Other"><Items aType="0">
  <Item Guid="g1" Caption="Склад"><Items aType="0">
    <Item Guid="o1" Caption="Насос" Content="nasos.3ds"><Properties aType="0"><Property Name="Г|Высота" Value="7" Tag="H"/><Property Name="Г|Ширина" Value="4"/></Properties></Item>
  </Items></Item>
  <Item Guid="g2" Caption="Трубы"><Items aType="0"/></Item>
</Items></Body></Stg>)");

tables::ImportPlan height_import_plan(const QList<xml::ElementPtr>& elements, const QString& value) {
    tables::ImportPlan plan;
    for (const xml::ElementPtr& e : elements) {
        tables::ImportOp op;
        op.op = tables::ImportOp::Kind::Update;
        op.elem = e;
        // The first property is taken without looking at its name, so each element needs at least
        // one and "Г|Высота" has to come first, as it does in both texts above.
        op.prop = properties_of(e)[0];
        op.group = QStringLiteral("Г");
        op.param = QStringLiteral("Высота");
        // Read from the document at this call, so the plan fits the elements as they stand now:
        // unedited, e1 gives "5" and o1 gives "7".
        op.old_value = op.prop->get(u"Value");
        op.new_value = value;
        plan.ops.append(op);
    }
    return plan;
}

} // namespace kolmo::test
