#pragma once
#include <cstddef>
#include <new>

namespace kolmo::xml {

// Fixed-size slots for the elements of every tree (each element with its count block), carved from
// large blocks: a library's 600,000 elements are made one after another in document order and
// freed in bulk, which the general heap does slowly and scatters. Any thread may take or give a
// slot (undo steps, dialogs and parallel builds free elements anywhere); each thread keeps a few
// free slots of its own and trades them with the others in batches. The blocks stay with the
// process and are used again by the next tree.
inline constexpr size_t ELEMENT_SLOT_SIZE = 160;
void* take_element_slot();
void give_element_slot(void* slot) noexcept;
// The bytes the pool holds that no element uses (free slots), for memory figures.
size_t free_element_slot_bytes();

// The allocator the elements are made with: one object of up to a slot's size from the pool,
// anything else from the general heap.
template <typename T>
struct ElementSlotAllocator {
    using value_type = T;
    ElementSlotAllocator() noexcept = default;
    template <typename U>
    ElementSlotAllocator(const ElementSlotAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n == 1 && sizeof(T) <= ELEMENT_SLOT_SIZE && alignof(T) <= alignof(std::max_align_t))
            return static_cast<T*>(take_element_slot());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1 && sizeof(T) <= ELEMENT_SLOT_SIZE && alignof(T) <= alignof(std::max_align_t))
            give_element_slot(p);
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const ElementSlotAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace kolmo::xml
