#include "params/filed_prefix.h"

#include "app/constants.h"

namespace kolmo {

using index_walk::same_text;

FiledPrefix filed_prefix(const IndexTextsPtr& texts, const ItemRecord& record, const xml::Element& elem) {
    FiledPrefix prefix;
    const std::vector<Occurrence>& before = record.occurrences();
    if (before.empty() || record.texts() != texts)
        return prefix;
    const IndexTexts& t = *texts;
    // A name files under itself when its text is the full name the record has there; one that
    // files nowhere has no full name and is never the record's.
    auto same = [&](const Occurrence& o, const QString& name, const QString& raw, const QString& tag) {
        if (o.name < 0 || o.raw < 0)
            return false;
        const QString& full = t.names.guid(o.name);
        return !full.isEmpty() && same_text(full, name) && same_text(t.raws->guid(o.raw), raw) &&
               same_text(t.tags.guid(o.tag), tag);
    };
    if (!same(before[0], CAPTION_PARAM_NAME, elem.get(CAPTION_TAG), QString()))
        return prefix;
    size_t k = 1;
    const xml::ElementPtr props = elem.find(index_walk::kProperties);
    if (props) {
        const index_walk::PropertyNames& known = index_walk::PropertyNames::get();
        const auto& children = props->children();
        qsizetype c = 0;
        for (; c < children.size() && k < before.size(); ++c) {
            index_walk::PropertyFields f;
            if (!index_walk::property_fields(known, *children[c], f))
                continue;
            if (!same(before[k], *f.name, f.value->str(), *f.tag))
                break;
            ++k;
        }
        prefix.child = c;
    }
    prefix.occurrences = k;
    return prefix;
}

} // namespace kolmo
