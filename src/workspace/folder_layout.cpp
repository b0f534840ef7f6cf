/*
 * Sorts elements into folders below a target, by a path of folder names built from each element's
 * tag values, or straight into the target in simple mode. FolderLookup finds or creates the
 * folders and remembers them for the run. Elements that lack a value are collected and dealt with
 * after the main loop, as the chosen action says. LibraryWorkspace::apply_folder_layout wraps the
 * run and rebuilds the indexes whether it returns or throws.
 */
#include "workspace/folder_layout.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/text.h"
#include "library/item_children.h"
#include "library/organize_tags.h"
#include "library/xml_structure.h"
#include "workspace/library_workspace.h"

namespace kolmo {

namespace {

// The run passes over an Item that holds an Items container and names no model by attribute.
bool is_layout_folder(const xml::ElementPtr& elem) {
    return elem->find(u"Items") && elem->get(u"Content").isEmpty() && elem->get(u"ModelFileName").isEmpty();
}

// Cleaned after joining, so the prefix is covered too: prefix "DN:" with value "50" gives "DN_50".
QString level_folder_name(const QString& prefix, const QString& value) {
    return sanitize_folder_name(prefix.isEmpty() ? value : prefix + value);
}

} // namespace

QString sanitize_folder_name(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Trimmed and stripped of trailing dots until neither changes anything: ". ." must not leave
    // ". ", a name Windows cannot hold.
    for (qsizetype before = -1; before != out.size();) {
        // Starting from -1 guarantees a first pass. For ". ." the first pass leaves ". ", the
        // second leaves nothing, the third changes nothing and ends the loop, and the name becomes
        // "unnamed".
        before = out.size();
        out = strip(out);
        while (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    return out.isEmpty() ? QStringLiteral("unnamed") : out;
}

// The folder belongs to no tree yet: the caller appends it and registers its parent.
xml::ElementPtr new_folder_item(const QString& caption) {
    auto folder = xml::Element::create(QStringLiteral("Item"));
    folder->set(QStringLiteral("Caption"), caption);
    folder->set(QStringLiteral("Guid"), _new_guid());
    return folder;
}

// The cache and the search in the tree both use this key, so with case ignored "Valves" and
// "valves" lead to one folder.
QString FolderLookup::key_of(const QString& name) const { return case_insensitive_ ? lower(name) : name; }

// Among folders with equal keys the first in document order wins.
xml::ElementPtr FolderLookup::match(const xml::ElementPtr& container, const QString& key) const {
    for (const xml::ElementPtr& child : container->children())
        if (child->tag() == u"Item" && is_folder_elem(*child) && key_of(child->get(u"Caption")) == key)
            return child;
    return nullptr;
}

// Looks in the cache, then in the parent's Items, then among its direct children, and creates a
// folder only when all three fail. The parent's id is part of the key because the same name may
// occur under different parents.
xml::ElementPtr FolderLookup::get_or_create_folder(const xml::ElementPtr& parent, const QString& folder_name) {
    const QPair<quint64, QString> cache_key{parent->id(), key_of(folder_name)};
    if (const auto it = cache_.constFind(cache_key); it != cache_.constEnd())
        return *it;
    const xml::ElementPtr items = parent->find(u"Items");
    xml::ElementPtr found = items ? match(items, cache_key.second) : nullptr;
    if (!found)
        found = match(parent, cache_key.second);
    if (!found) {
        // The miss is not cached, so the next element with this path searches again.
        if (!create_folders_)
            return nullptr;
        // Takes the spelling of the first request, even when case is ignored.
        found = new_folder_item(folder_name);
        (items ? items : _ensure_items_container(parent))->append(found);
        context_._set_xml_parent(found, parent);
    }
    cache_.insert(cache_key, found);
    return found;
}

QString folder_layout_report_text(const FolderLayoutReport& report) {
    QString text = QStringLiteral("Перемещено элементов: %1").arg(report.moved);
    if (report.already_in_place > 0)
        text += QStringLiteral("\nУже на месте: %1").arg(report.already_in_place);
    if (report.skipped > 0)
        text += QStringLiteral("\nПропущено (папка не найдена): %1").arg(report.skipped);
    if (report.left_without_param > 0)
        text += QStringLiteral("\nОставлено на месте (без параметров): %1").arg(report.left_without_param);
    text += skipped_line(LEFT_DOCUMENT_LINE, report.left);
    text += skipped_line(LEFT_TARGET_LINE, report.target_left);
    return text;
}

std::optional<QString> folder_layout_refusal(const OrganizationData& data) {
    if (!data.target_folder || !data.target_meta)
        return NO_TARGET_FOLDER;
    return std::nullopt;
}

FolderLayoutReport run_folder_layout(const OrganizationData& data, LibraryWorkspace& workspace,
                                     ProgressSink* progress) {
    if (const std::optional<QString> refusal = folder_layout_refusal(data))
        throw Error(*refusal);
    UndoContext& context = workspace;
    FolderLayoutReport report;
    const StandingTargets standing = workspace.standing_targets(data.elements);
    const QList<xml::ElementPtr>& elements = standing.standing;
    report.left = standing.left;
    // Without its target the run moves nothing and reports every standing element under
    // target_left.
    if (!workspace.stands(data.target_folder)) {
        report.target_left = elements.size();
        return report;
    }
    xml::ElementPtr target = data.target_folder;
    if (data.create_new_folder && !data.new_folder_name.isEmpty()) {
        const xml::ElementPtr folder = new_folder_item(sanitize_folder_name(data.new_folder_name));
        _ensure_items_container(target)->append(folder);
        context._set_xml_parent(folder, target);
        // From here the new folder is the target for everything below, including the elements
        // without a value.
        target = folder;
    }
    QList<xml::ElementPtr> without_param;
    FolderLookup folders(workspace, data.case_insensitive, data.create_folders);
    auto cancelled = [&] { return progress && progress->cancelled(); };
    auto move = [&](const xml::ElementPtr& elem, const xml::ElementPtr& into) { return context._move_item_xml(elem, into); };
    // Compares the parent registered in the workspace, which is the folder element and not its
    // Items container.
    auto in_place = [&](const xml::ElementPtr& elem, const xml::ElementPtr& into) {
        return workspace._xml_parent_by_id().value(elem->id()) == into;
    };

    for (qsizetype i = 0; i < elements.size(); ++i) {
        // A cancel keeps the moves already made.
        if (cancelled())
            break;
        if (progress)
            progress->step(i, elements.size(), QString());
        const xml::ElementPtr& elem = elements[i];
        if (is_layout_folder(elem)) {
            ++report.skipped;
            continue;
        }
        xml::ElementPtr destination = target;
        if (!data.simple_mode) {
            QStringList path;
            for (const auto& [tag, prefix] : data.tags) {
                const QString value = organize::get_tag_value(elem, tag);
                if (value.isEmpty())
                    break;
                path.append(level_folder_name(prefix, value));
            }
            // One missing value sends the element to the second pass: with 3 tags and the second
            // empty, the path stops at 1 name. Folders are looked up only for a complete path, so
            // none is created for such an element.
            if (path.size() < data.tags.size()) {
                without_param.append(elem);
                continue;
            }
            for (const QString& name : path) {
                // Each folder found becomes the parent of the next level. A null one, when
                // creating is off, ends the descent and the element counts as skipped.
                destination = folders.get_or_create_folder(destination, name);
                if (!destination)
                    break;
            }
        }
        if (destination && in_place(elem, destination))
            ++report.already_in_place;
        else if (destination && move(elem, destination))
            ++report.moved;
        else
            ++report.skipped;
    }

    if (!without_param.isEmpty()) {
        xml::ElementPtr destination;
        if (data.no_param_action == NO_PARAM_TO_FOLDER) {
            xml::ElementPtr parent = target;
            // The body replaces the target as parent only when one is found; otherwise the folder
            // goes below the target.
            if (data.no_value_folder_location == NO_VALUE_AT_ROOT)
                if (const xml::ElementPtr body = _root_body_for_xml(target, workspace._xml_parent_by_id()))
                    parent = body;
            destination = folders.get_or_create_folder(parent, sanitize_folder_name(data.no_value_folder_name));
        } else if (data.no_param_action == NO_PARAM_TO_TARGET) {
            destination = target;
        } else if (data.no_param_action == NO_PARAM_LEAVE) {
            report.left_without_param = without_param.size();
        }
        if (destination)
            for (const xml::ElementPtr& elem : without_param) {
                if (cancelled())
                    break;
                if (in_place(elem, destination))
                    ++report.already_in_place;
                else if (move(elem, destination))
                    ++report.moved;
            }
    }
    return report;
}

FolderLayoutReport LibraryWorkspace::apply_folder_layout(const OrganizationData& data, ProgressSink* progress) {
    const VerbHold hold(*this);
    FolderLayoutReport report;
    // The layout's own failure is the one told.
    HeldViewFailures held(view_failures_);
    try {
        report = run_folder_layout(data, *this, progress);
    } catch (...) {
        // The moves made so far stay: the indexes follow them all the same.
        rebuild(ParamIndexUpdate::keep());
        throw;
    }
    // The rebuild comes before the held view failures are passed on, so the indexes are up to date
    // by then.
    rebuild(ParamIndexUpdate::keep());
    held.pass_on();
    return report;
}

} // namespace kolmo
