#pragma once
// Handles that know when their target is gone.
//
// Every scene object and component carries a shared life record. A `Ref<T>` keeps the record,
// not the target: it tests absent when empty or once the target was destroyed. The target's
// memory stays readable until its scene is unloaded (a destroyed observer still reads its data);
// reading through a handle after that is a programming error and stops the program loudly.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace Engine {

struct Life {
    bool destroyed = false; // marked at once by Destroy
    bool freed = false;     // memory released at the scene's unload
};

// Log and abort: reading through an empty handle, or one that outlived its target's scene.
void ReportEmptyAccess();
void ReportFreedAccess();

// Base of everything a Ref can point at. Copies get a life of their own.
class Trackable {
public:
    Trackable();
    Trackable(const Trackable&);
    Trackable& operator=(const Trackable&);
    virtual ~Trackable();

    bool IsDestroyed() const { return m_destroyed; }
    const std::shared_ptr<Life>& LifeRecord() const { return m_life; }

    // Number of live trackables in the process; soak tests use it to prove nothing grows.
    static std::int64_t LiveCount();

protected:
    void MarkDestroyed() {
        m_life->destroyed = true;
        m_destroyed = true;
    }

private:
    std::shared_ptr<Life> m_life;
    bool m_destroyed = false; // the life record's flag, read here without following it
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_target(target), m_life(target ? target->LifeRecord() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : m_target(other.Raw()), m_life(other.LifeRecordOf()) {}

    bool IsAbsent() const { return m_target == nullptr || m_life->destroyed; }
    bool IsPresent() const { return !IsAbsent(); }
    explicit operator bool() const { return IsPresent(); }

    // Reading a destroyed target is allowed until its scene is unloaded.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    // The target while present, else nullptr.
    T* Get() const { return IsAbsent() ? nullptr : m_target; }
    // The target even when destroyed (nullptr only when empty).
    T* Raw() const { return m_target; }
    const std::shared_ptr<Life>& LifeRecordOf() const { return m_life; }

    void Reset() {
        m_target = nullptr;
        m_life.reset();
    }
    bool operator==(const Ref& other) const { return m_target == other.m_target; }
    bool operator==(const T* other) const { return m_target == other; }

private:
    T* Checked() const {
        if (m_target == nullptr) {
            ReportEmptyAccess();
        }
        if (m_life->freed) {
            ReportFreedAccess();
        }
        return m_target;
    }

    T* m_target = nullptr;
    std::shared_ptr<Life> m_life;
};

template <class To, class From> Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Raw()));
}

} // namespace Engine
