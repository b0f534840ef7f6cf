#include "library/xml_element_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KOLMO_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOLMO_POOL_POISONS 1
#endif
#endif
#ifdef KOLMO_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace kolmo::xml {

namespace {

constexpr size_t SLOT = ELEMENT_SLOT_SIZE;
constexpr size_t BATCH = 256;          // slots traded between a thread and the others at once
constexpr size_t BLOCK_SLOTS = 4096;   // 640 KB a block
static_assert(SLOT % alignof(std::max_align_t) == 0);

// A free slot holds the link to the next; under the address sanitizer the whole slot is poisoned
// while it is free, so that a use after free is still caught, and the link is read through it.
struct FreeSlot {
    FreeSlot* next;
};

void poison([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef KOLMO_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
void unpoison([[maybe_unused]] void* p, [[maybe_unused]] size_t n) {
#ifdef KOLMO_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}
FreeSlot* next_of(FreeSlot* s) {
    unpoison(s, sizeof(FreeSlot));
    FreeSlot* const n = s->next;
    poison(s, sizeof(FreeSlot));
    return n;
}
void link(FreeSlot* s, FreeSlot* next) {
    unpoison(s, sizeof(FreeSlot));
    s->next = next;
    poison(s, sizeof(FreeSlot));
}

struct List {
    FreeSlot* head = nullptr;
    size_t count = 0;
};

// One thread's free slots.
struct Local {
    FreeSlot* head = nullptr;
    std::atomic<size_t> count{0};   // written by its thread only; read for the figures
    bool registered = false;
    bool gone = false;              // its thread is ending: the shared lists serve it
};
thread_local Local t_local;

struct Shared {
    std::mutex lock;
    std::vector<List> lists;        // free slots given back by the threads
    size_t listed = 0;
    std::vector<void*> blocks;      // kept for the process
    char* carve = nullptr;          // the current block's slots not handed out yet
    size_t carve_left = 0;
    std::vector<Local*> locals;
};
// Never destroyed: elements may still go while the process ends.
Shared& shared() {
    static Shared* const s = new Shared;
    return *s;
}

// With the lock held: n new slots linked into a list.
List carve(Shared& s, size_t n) {
    if (s.carve_left < n) {
        void* block = std::malloc(BLOCK_SLOTS * SLOT);
        if (!block)
            throw std::bad_alloc();
        s.blocks.push_back(block);
        s.carve = static_cast<char*>(block);
        s.carve_left = BLOCK_SLOTS;
    }
    List out{reinterpret_cast<FreeSlot*>(s.carve), n};
    for (size_t i = 0; i < n; ++i) {
        auto* slot = reinterpret_cast<FreeSlot*>(s.carve + i * SLOT);
        slot->next = i + 1 < n ? reinterpret_cast<FreeSlot*>(s.carve + (i + 1) * SLOT) : nullptr;
        poison(slot, SLOT);
    }
    s.carve += n * SLOT;
    s.carve_left -= n;
    return out;
}

// At its thread's end the free slots go back to the others.
struct LocalEnd {
    ~LocalEnd() {
        Local& l = t_local;
        Shared& s = shared();
        const std::lock_guard guard(s.lock);
        if (l.head) {
            s.lists.push_back({l.head, l.count.load(std::memory_order_relaxed)});
            s.listed += s.lists.back().count;
        }
        l.head = nullptr;
        l.count.store(0, std::memory_order_relaxed);
        l.gone = true;
        std::erase(s.locals, &l);
    }
};
thread_local LocalEnd t_local_end;

// With the lock held: the thread's slots are counted, and given back at its end.
void register_local(Shared& s, Local& l) {
    if (l.registered)
        return;
    l.registered = true;
    (void)&t_local_end;   // its destructor now runs at the thread's end
    s.locals.push_back(&l);
}

void refill(Local& l) {
    Shared& s = shared();
    const std::lock_guard guard(s.lock);
    register_local(s, l);
    List got;
    if (!s.lists.empty()) {
        got = s.lists.back();
        s.lists.pop_back();
        s.listed -= got.count;
    } else {
        got = carve(s, BATCH);
    }
    l.head = got.head;
    l.count.store(got.count, std::memory_order_relaxed);
}

// BATCH slots from the front of the thread's list go to the others.
void spill(Local& l) {
    FreeSlot* const first = l.head;
    FreeSlot* last = first;
    for (size_t i = 1; i < BATCH; ++i)
        last = next_of(last);
    l.head = next_of(last);
    link(last, nullptr);
    l.count.store(l.count.load(std::memory_order_relaxed) - BATCH, std::memory_order_relaxed);
    Shared& s = shared();
    const std::lock_guard guard(s.lock);
    s.lists.push_back({first, BATCH});
    s.listed += BATCH;
}

} // namespace

void* take_element_slot() {
    Local& l = t_local;
    if (l.gone) {
        Shared& s = shared();
        const std::lock_guard guard(s.lock);
        List one;
        if (!s.lists.empty() && s.lists.back().count > 0) {
            List& from = s.lists.back();
            one = {from.head, 1};
            from.head = next_of(from.head);
            if (--from.count == 0)
                s.lists.pop_back();
            --s.listed;
        } else {
            one = carve(s, 1);
        }
        unpoison(one.head, SLOT);
        return one.head;
    }
    if (!l.head)
        refill(l);
    FreeSlot* const slot = l.head;
    unpoison(slot, SLOT);
    l.head = slot->next;
    l.count.store(l.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return slot;
}

void give_element_slot(void* p) noexcept {
#ifdef KOLMO_POOL_POISONS
    // Nothing the element held stays reachable from its free slot for the leak checker.
    std::memset(p, 0, SLOT);
#endif
    auto* const slot = static_cast<FreeSlot*>(p);
    Local& l = t_local;
    if (l.gone) {
        Shared& s = shared();
        const std::lock_guard guard(s.lock);
        slot->next = nullptr;
        poison(slot, SLOT);
        s.lists.push_back({slot, 1});
        ++s.listed;
        return;
    }
    if (!l.registered) {
        Shared& s = shared();
        const std::lock_guard guard(s.lock);
        register_local(s, l);
    }
    slot->next = l.head;
    poison(slot, SLOT);
    l.head = slot;
    const size_t count = l.count.load(std::memory_order_relaxed) + 1;
    l.count.store(count, std::memory_order_relaxed);
    if (count > 2 * BATCH)
        spill(l);
}

size_t free_element_slot_bytes() {
    Shared& s = shared();
    const std::lock_guard guard(s.lock);
    size_t free = s.listed + s.carve_left;
    for (const Local* l : s.locals)
        free += l->count.load(std::memory_order_relaxed);
    return free * SLOT;
}

} // namespace kolmo::xml
