#include "params/value_guid_map.h"

namespace kolmo {

const GuidSet* ValueGuidMap::find(const QString& norm) const {
    if (!values_ || sets_.isEmpty())
        return nullptr;
    const int id = values_->find(norm);
    return id < 0 ? nullptr : find_id(id);
}

GuidSet ValueGuidMap::value(const QString& norm) const {
    const GuidSet* s = find(norm);
    return s ? *s : GuidSet();
}

GuidSet& ValueGuidMap::operator[](const QString& norm) {
    if (!values_)
        values_ = std::make_shared<GuidTable>();
    return sets_[values_->id_of(norm)];
}

bool ValueGuidMap::adopt(const GuidTablePtr& values) {
    if (values_ == values)
        return true;
    if (!values_ || sets_.isEmpty()) {
        values_ = values;
        sets_.clear();
        return true;
    }
    return false;
}

const GuidSet* ValueGuidMap::find_id(int norm_id) const {
    auto it = sets_.constFind(norm_id);
    return it == sets_.cend() ? nullptr : &*it;
}

GuidSet* ValueGuidMap::find_id(int norm_id) {
    auto it = sets_.find(norm_id);
    return it == sets_.end() ? nullptr : &*it;
}

bool ValueGuidMap::operator==(const ValueGuidMap& o) const {
    if (size() != o.size())
        return false;
    if (values_ == o.values_ || isEmpty())
        return sets_ == o.sets_;
    for (auto it = o.cbegin(); it != o.cend(); ++it) {
        const GuidSet* mine = find(it.key());
        if (!mine || !(*mine == *it))
            return false;
    }
    return true;
}

} // namespace kolmo
