#pragma once
#include <QString>

#include <functional>
#include <memory>

namespace kolmo::test {

// Runs `change` in the first event pass in which `ready` holds: a relay posted again at every
// pass until then. Stops with the object.
class IntoEventPass {
public:
    IntoEventPass(std::function<bool()> ready, std::function<void()> change);
    ~IntoEventPass();
    IntoEventPass(const IntoEventPass&) = delete;
    IntoEventPass& operator=(const IntoEventPass&) = delete;
    bool fired() const;

private:
    struct State;
    static void relay(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

// The same in the first event pass in which a progress dialog whose label begins with `label` exists.
class IntoProgress : public IntoEventPass {
public:
    IntoProgress(const QString& label, std::function<void()> change);
};

} // namespace kolmo::test
