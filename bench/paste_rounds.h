#pragma once
// The window's paste of a 30-parameter group into every element of a library (plan, the elements
// captured, the paste, one re-index, the step recorded), its undo and its redo, each timed by the
// wall clock and by the processor time of every thread: the capture and every re-index compare on
// several threads.
#include "params/param_index.h"
#include "params/props_paste_apply.h"
#include "params/props_paste_plan.h"
#include "undo/undo_manager.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"
#include "props_group_buffer.h"
#include "thread_time.h"
#include "support/workspace_access.h"

#include <optional>

namespace kolmo::bench {

class PasteRounds {
public:
    explicit PasteRounds(QList<xml::ElementPtr> items) : items_(std::move(items)) {
        test::access(context_).rebuild_parameter_index(items_, [] {});
    }

    // Into the library as it was: a paste before is undone first, untimed. Nothing when no step
    // was recorded. Each step returns once what it let go of is freed (untimed), so that nothing
    // of it runs into the next step, or into another process's.
    std::optional<Timed> paste() {
        if (pasted_)
            context_.undo();
        test::access(context_).wait_for_releases();
        bool recorded = false;
        const Timed t = timed([&] {
            const PropsPastePlan plan = _build_props_paste_plan(items_, buffer_);
            QList<xml::ElementPtr> affected;
            affected.reserve(plan.plan.size());
            for (const PropsPasteTarget& target : plan.plan)
                affected.append(target.element);
            ParameterEdit edit(context_, affected, QStringLiteral("Вставка группы"));
            {
                PropsPasteApplier applier;
                for (const PropsPasteTarget& target : plan.plan)
                    applier.apply(*target.element->find(u"Properties"), target.operations);
            }
            recorded = edit.commit();
        });
        test::access(context_).wait_for_releases();
        pasted_ = pasted_ || recorded;
        return recorded ? std::optional(t) : std::nullopt;
    }
    Timed undo() { return timed_step([this] { context_.undo(); }); }
    Timed redo() { return timed_step([this] { context_.redo(); }); }

private:
    Timed timed_step(const std::function<void()>& step) {
        const Timed t = timed(step);
        test::access(context_).wait_for_releases();
        return t;
    }

    LibraryWorkspace context_;
    QList<xml::ElementPtr> items_;
    const PropsCopyBuffer buffer_ = group_buffer();
    bool pasted_ = false;
};

} // namespace kolmo::bench
