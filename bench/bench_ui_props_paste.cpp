// A 30-parameter group from the parameter clipboard pasted into 20,000 elements through the
// window: plan, question, in-place paste, re-indexing and the one undo step; then its undo.
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "props_group_buffer.h"
#include "support/workspace_access.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

constexpr int ELEMENTS = 20000;
constexpr int GROUP_SIZE = 30;

// Elements holding a third of the group already (to be replaced), other groups and tags beside.
QList<xml::ElementPtr> make_elements() {
    QList<xml::ElementPtr> items;
    items.reserve(ELEMENTS);
    for (int i = 0; i < ELEMENTS; ++i) {
        xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
        item->set(QStringLiteral("Guid"), QStringLiteral("guid-%1").arg(i));
        xml::ElementPtr props = item->sub(QStringLiteral("Properties"));
        props->set(QStringLiteral("aType"), QStringLiteral("0"));
        for (int p = 0; p < 20; ++p) {
            xml::ElementPtr prop = props->sub(QStringLiteral("Property"));
            const bool in_group = p % 2 == 0;
            prop->set(QStringLiteral("Name"), in_group ? QStringLiteral("Размеры|P%1").arg(p) : QStringLiteral("Прочее|Q%1").arg(p));
            prop->set(QStringLiteral("Value"), QString::number(i % 97 + p));
            prop->set(QStringLiteral("Tag"), in_group ? QStringLiteral("T%1 info float|mm|false").arg(p) : QStringLiteral("O%1").arg(p));
        }
        items.append(item);
    }
    return items;
}

// Answers the question with Yes and closes the report.
struct BoxAnswerer {
    QTimer timer;
    BoxAnswerer() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->defaultButton();
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
        });
        timer.start();
    }
};

void BM_PasteGroupInto20000Elements(benchmark::State& state) {
    BoxAnswerer answerer;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<XMLParamEditor>();
        QList<xml::ElementPtr> items = make_elements();
        test::access(w->workspace()).rebuild_parameter_index(items, [] {});
        w->properties_panel().set_props_copy_buffer(bench::group_buffer(GROUP_SIZE));
        state.ResumeTiming();
        if (!w->properties_panel()._paste_props_to_elements(items, QStringLiteral("все отфильтрованные элементы")))
            state.SkipWithError("nothing recorded");
        state.PauseTiming();
        w.reset();
        // The fixture's own elements go untimed as well (they outlive the window).
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteGroupInto20000Elements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoThePaste(benchmark::State& state) {
    BoxAnswerer answerer;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<XMLParamEditor>();
        QList<xml::ElementPtr> items = make_elements();
        test::access(w->workspace()).rebuild_parameter_index(items, [] {});
        w->properties_panel().set_props_copy_buffer(bench::group_buffer(GROUP_SIZE));
        w->properties_panel()._paste_props_to_elements(items, QStringLiteral("все отфильтрованные элементы"));
        state.ResumeTiming();
        if (!w->workspace().undo())
            state.SkipWithError("undo failed");
        state.PauseTiming();
        w.reset();
        // The fixture's own elements go untimed as well (they outlive the window).
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoThePaste)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
