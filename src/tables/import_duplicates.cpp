#include "tables/import_duplicates.h"

#include "app/text.h"
#include "library/codepoint_order.h"

#include <QUuid>

#include <algorithm>

namespace kolmo::tables {

namespace {

// Equal maps give equal fingerprints (the pairs' hashes summed, so the order of a hash map plays
// no part); a fingerprint is only a candidate, equality is checked on the maps.
quint64 fingerprint(const TagValueMap& tags) {
    quint64 sum = 0;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        sum += (quint64(qHash(it.key(), 0x9e3779b9)) << 1) ^ (quint64(qHash(it.value(), 0x85ebca6b)) * 0x9e3779b97f4a7c15ULL);
    return sum + quint64(tags.size());
}

// Root-locale lowering: ASCII by hand (A-Z to a-z), anything else through ICU.
QString lower_value(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return lower(s);
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

QString _normalize_param_value(const QString& value) {
    return lower_value(strip(value));
}

TagValueMap _get_import_tag_values(const ImportCustomParams& custom_params) {
    TagValueMap map;
    for (const ImportParamGroup& group : custom_params)
        for (const ImportParamEntry& entry : group.entries) {
            const QString tag = strip(entry.tag);
            if (tag.isEmpty())
                continue;
            const QString value = strip(entry.value);
            if (value.isEmpty())
                continue;
            map.insert(tag, _normalize_param_value(value));
        }
    return map;
}

TagValueMap _get_existing_tag_values(const xml::ElementPtr& elem) {
    TagValueMap map;
    const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
    if (!props)
        return map;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != u"Property")
            continue;
        const QString tag = strip(prop->get(u"Tag"));
        if (tag.isEmpty())
            continue;
        const QString value = strip(prop->get(u"Value"));
        if (value.isEmpty())
            continue;
        map.insert(tag, _normalize_param_value(value));
    }
    return map;
}

ParamDiff _build_param_diff(const TagValueMap& import_tags, const TagValueMap& existing_tags) {
    QStringList tags = import_tags.keys();
    for (auto it = existing_tags.cbegin(); it != existing_tags.cend(); ++it)
        if (!import_tags.contains(it.key()))
            tags.append(it.key());
    std::sort(tags.begin(), tags.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    ParamDiff diff;
    for (const QString& tag : tags) {
        const auto imp = import_tags.constFind(tag);
        const auto ext = existing_tags.constFind(tag);
        if (imp != import_tags.cend() && ext != existing_tags.cend())
            (*imp == *ext ? diff.match : diff.differ).append({tag, *imp, *ext});
        else if (imp != import_tags.cend())
            diff.only_import.append({tag, *imp});
        else
            diff.only_existing.append({tag, *ext});
    }
    return diff;
}

ExistingElementIndex::ExistingElementIndex(const QList<xml::ElementPtr>& existing_items) {
    for (const xml::ElementPtr& item : existing_items) {
        const QString guid = item->get(u"Guid");
        if (!guid.isEmpty())
            _existing_guids.insert(lower(guid));
        const QString caption = item->get(u"Caption");
        if (!caption.isEmpty())
            _existing_names.insert(lower(caption), item);
        TagValueMap tags = _get_existing_tag_values(item);
        if (tags.isEmpty())
            continue;
        by_fingerprint_[fingerprint(tags)].append(_existing_params_cache.size());
        _existing_params_cache.append({caption, std::move(tags), item});
    }
}

QString ExistingElementIndex::_generate_unique_guid() {
    for (;;) {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        if (_existing_guids.contains(guid))
            continue;
        _existing_guids.insert(guid);
        return guid;
    }
}

qsizetype ExistingElementIndex::find_equal_params(const TagValueMap& tags) const {
    if (tags.isEmpty())
        return -1;
    const auto candidates = by_fingerprint_.constFind(fingerprint(tags));
    if (candidates == by_fingerprint_.cend())
        return -1;
    for (qsizetype index : *candidates)
        if (_existing_params_cache[index].tags == tags)
            return index;
    return -1;
}

void classify_duplicate(ImportedElementData& record, const TagValueMap& import_tags,
                        const ExistingElementIndex& existing) {
    record.status = STATUS_NEW;
    record.is_duplicate = false;
    record.conflict = false;
    record.param_diff.reset();
    record.existing_elem_ref = nullptr;
    record.param_duplicate_name.reset();
    if (const auto named = existing._existing_names.constFind(lower(record.name));
        named != existing._existing_names.cend()) {
        ParamDiff diff = _build_param_diff(import_tags, _get_existing_tag_values(*named));
        const qsizetype count = diff.difference_count();
        record.is_duplicate = true;
        record.conflict = count > 0;
        record.status = count == 0 ? QStringLiteral("⚠️ Дубликат (полное совпадение)")
                                   : QStringLiteral("⚠️ Дубликат (%1 отл.)").arg(count);
        record.param_diff = std::move(diff);
        record.existing_elem_ref = *named;
        return;
    }
    const qsizetype hit = existing.find_equal_params(import_tags);
    if (hit < 0)
        return;
    const ExistingParamsEntry& entry = existing._existing_params_cache[hit];
    record.is_duplicate = true;
    record.param_duplicate_name = entry.caption;
    record.existing_elem_ref = entry.element;
    record.param_diff = _build_param_diff(import_tags, entry.tags);
    record.status = QStringLiteral("⚠️ Дубликат парам. (=") + entry.caption + u')';
}

} // namespace kolmo::tables
