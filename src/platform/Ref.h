#pragma once
#include "platform/Object.h"

#include <cassert>
#include <cstddef>
#include <type_traits>

namespace sb {

namespace detail {
template <class T>
const Object* AsObject(const T* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return static_cast<const Object*>(p);
    } else {
        // Interfaces (IDamagedObject, IScreen, ...) are implemented by components; the interface
        // pointer alone does not know its object, so ask RTTI for the most-derived Object.
        return dynamic_cast<const Object*>(p);
    }
}
} // namespace detail

// Non-owning, generation-checked handle. Reads as null once its object is destroyed, so
// "is it set" and "does it still exist" are the same test. T may be an interface.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    Ref(T& r) { Reset(&r); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) {
        if (U* p = other.Get()) Reset(p);
    }

    T* Get() const { return ObjectSlots::Alive(slot_, generation_) ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing a null or destroyed Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }

    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }

private:
    void Reset(T* p) {
        if (!p) return;
        const Object* o = detail::AsObject(p);
        if (!o) return;
        ptr_ = p;
        slot_ = o->SlotIndex();
        generation_ = o->Generation();
    }

    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

} // namespace sb
