// Freeing what a load replaced, a cleared parameter index, the nodes a large step took out and the
// snapshots of a dropped step, off the main thread.
#include "workspace/library_workspace.h"

#include "app/parallel_ranges.h"

namespace kolmo {

namespace {

// Keeps the tree in `root` for the release thread when nothing else holds it, its elements held
// elsewhere let go of first; else only this reference goes, here.
void prepare_tree(xml::ElementPtr& root) {
    if (!root)
        return;
    if (root.use_count() > 1)
        root.reset();
    else
        root->releaseHeldDescendants();
}

// Fewer are freed here sooner than a thread is started for them.
constexpr size_t kTakenReleasedOnThread = unless_forced_parallel<size_t>(256, 1);

} // namespace

void LibraryWorkspace::_release_taken_nodes(std::vector<xml::ElementPtr> taken) noexcept {
    if (taken.size() < kTakenReleasedOnThread)
        return;
    try {
        // Each node heads a subtree of its own (a step takes each from another element), so
        // they are let go of over threads.
        for_each_range(taken.size(), kLeastElementsPerThread, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                prepare_tree(taken[i]);
        });
    } catch (const std::bad_alloc&) {
        return;   // a subtree let go of part-way is freed here, as destruction would leave it
    }
    // Nodes still held elsewhere (the step keeps them for its redo) were only let go of.
    std::erase(taken, nullptr);
    if (taken.size() >= kTakenReleasedOnThread)
        release_.release(std::move(taken));
}

void LibraryWorkspace::_release_snapshots(std::vector<PropertiesSnapshot> snapshots) noexcept {
    if (snapshots.size() < kTakenReleasedOnThread)
        return;
    // A held snapshot's node goes the way of a taken one, so that what a view still holds of it is
    // let go of here; the copies hold only texts and go to the release thread as they are.
    std::vector<xml::ElementPtr> held;
    try {
        held.reserve(snapshots.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    for (PropertiesSnapshot& snapshot : snapshots)
        if (xml::ElementPtr node = snapshot.held_node()) {
            snapshot = PropertiesSnapshot(std::nullopt, -1);
            held.push_back(std::move(node));
        }
    _release_taken_nodes(std::move(held));
    release_.release(std::move(snapshots));
}

void LibraryWorkspace::release_replaced(LibrarySet previous) {
    QList<SourceMetaPtr> alone;
    for (SourceMetaPtr& meta : previous.sources) {
        if (meta.use_count() > 1)
            continue;
        prepare_tree(meta->body);
        prepare_tree(meta->stg_context);
        alone.append(std::move(meta));
    }
    if (!alone.isEmpty())
        release_.release(std::move(alone));
}

void LibraryWorkspace::clear_parameter_index() {
    // An index emptied already (a rebuild right after a clear) is not worth a thread.
    if (params_.param_index.isEmpty() && params_.param_any_index.isEmpty() && params_.item_props.isEmpty())
        params_.clear();
    else
        release_.release(params_.take_contents());
}

} // namespace kolmo
