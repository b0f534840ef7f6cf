/*
 * Memoises tag keys under the exact tag text, computing each on first request.
 */
#include "params/tag_key_cache.h"

#include "params/tag_grammar.h"

namespace kolmo {

QString TagKeyCache::key(const QString& tag) {
    auto it = keys_.constFind(tag);
    if (it == keys_.cend())
        it = keys_.insert(tag, _property_tag_key(tag));
    return *it;
}

} // namespace kolmo
