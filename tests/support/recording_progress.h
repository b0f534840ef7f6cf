#pragma once
#include "app/progress_sink.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace kolmo::test {

// A progress sink that keeps every step a pass reports and stops the pass once `stop` says so;
// `stop` is asked at each cancel question, after `polls` has counted it.
class RecordingProgress : public ProgressSink {
public:
    struct Step {
        qsizetype done;
        qsizetype total;
        QString label;
    };
    QList<Step> steps;
    int polls = 0;
    std::function<bool(const RecordingProgress&)> stop;

    void step(qsizetype done, qsizetype total, const QString& label) override { steps.append({done, total, label}); }
    bool cancelled() override {
        ++polls;
        return stop && stop(*this);
    }

    QList<qsizetype> dones() const {
        QList<qsizetype> out;
        for (const Step& s : steps)
            out.append(s.done);
        return out;
    }
    QStringList labels() const {
        QStringList out;
        for (const Step& s : steps)
            out.append(s.label);
        return out;
    }
    // The last step's position, -1 before the first.
    qsizetype last_done() const { return steps.isEmpty() ? -1 : steps.last().done; }
};

} // namespace kolmo::test
