/*
 * Compares parameter indexes, mainly the one a workspace carries against a fresh one built from
 * the elements it holds now. A test edits the workspace first and then asks for the difference. An
 * empty text means none was found.
 */
#include "support/index_comparison.h"

namespace kolmo::test {

QString index_difference(const ParamIndex& a, const ParamIndex& b) {
    if (!(a.param_index == b.param_index))
        return QStringLiteral("param_index");
    if (!(a.param_any_index == b.param_any_index))
        return QStringLiteral("param_any_index");
    if (!(a.item_props == b.item_props))
        return QStringLiteral("item_props");
    if (!(a.all_guids == b.all_guids))
        return QStringLiteral("all_guids");
    return {};
}

QString index_difference_from_a_build(const LibraryWorkspace& workspace) {
    ParamIndex built;
    built._build_indexes(workspace.all_items(), {});
    return index_difference(workspace.params(), built);
}

QString filed_elements_difference_from_a_build(const LibraryWorkspace& workspace) {
    ParamIndex built;
    built._build_indexes(workspace.all_items(), {});
    const auto& filed = workspace.params().item_props;
    for (const auto& [guid, record] : built.item_props) {
        const ItemRecord* now = filed.find(guid);
        if (!now || !(*now == record))
            return guid;
    }
    // The loop above walks the build only, so it cannot see a leftover. With A built and A and B
    // filed, it passes and B is returned here.
    for (const auto& [guid, record] : filed)
        if (!built.item_props.contains(guid))
            return guid;
    return {};
}

} // namespace kolmo::test
