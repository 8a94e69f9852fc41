/*
 * Keeps subscriptions as shared entries in one ordered list, each with a callable and, for member
 * functions, the subscriber's life record. Raise consults that record before calling, and
 * afterwards purges the entries of destroyed subscribers. Member functions are removed by
 * subscriber and handler, free functions by the token Add returned.
 */
#pragma once
// Multicast events. Subscribers are held weakly: a member-function subscription on a destroyed
// (or freed) subscriber is skipped and dropped, never called. Raising walks a snapshot taken at
// the start, in subscription order: every handler subscribed then runs once, even when handlers
// unsubscribe themselves or others meanwhile.

#include "platform/core/ref.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace Engine {

using EventToken = std::uint64_t;

template <class... Args> class Event {
public:
    template <class T> void Add(T* subscriber, void (T::*handler)(Args...)) {
        auto entry = std::make_shared<Entry>();
        // The shared record can still be read after the subscriber is freed, which is what makes
        // the raw pointer captured below usable: Raise checks the record first.
        entry->life = subscriber->LifeRecord();
        entry->subscriber = subscriber;
        entry->key = KeyOf(handler);
        entry->call = [subscriber, handler](Args... args) { (subscriber->*handler)(args...); };
        m_entries.push_back(std::move(entry));
    }
    template <class T> void Remove(T* subscriber, void (T::*handler)(Args...)) {
        const Key key = KeyOf(handler);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if ((*it)->subscriber == subscriber && (*it)->key == key) {
                // Only the first match goes, so a handler added twice needs two removals.
                m_entries.erase(it);
                return;
            }
        }
    }
    EventToken Add(std::function<void(Args...)> handler) {
        auto entry = std::make_shared<Entry>();
        // Tokens count up from 1, while member-function entries keep 0, so an issued token never
        // matches one of those.
        entry->token = ++m_lastToken;
        entry->call = std::move(handler);
        m_entries.push_back(std::move(entry));
        return m_lastToken;
    }
    void Remove(EventToken token) {
        std::erase_if(m_entries, [token](const auto& entry) { return entry->token == token; });
    }
    void Clear() { m_entries.clear(); }

    void Raise(Args... args) {
        // Copies the shared pointers, so a handler that calls Remove or Clear cannot free a
        // callable while it is running. Handlers added meanwhile wait for the next Raise.
        const auto snapshot = m_entries;
        for (const auto& entry : snapshot) {
            // Tested just before each call, so a subscriber destroyed by an earlier handler in
            // this same Raise is skipped too.
            if (entry->life && entry->life->destroyed) {
                continue;
            }
            // The arguments are not moved, as later handlers need them intact.
            entry->call(args...);
        }
        std::erase_if(m_entries,
                      [](const auto& entry) { return entry->life && entry->life->destroyed; });
    }

    // Destroyed subscribers may stay listed until the next Raise, so they are skipped here rather
    // than counted.
    int SubscriberCount() const {
        int live = 0;
        for (const auto& entry : m_entries) {
            live += (entry->life && entry->life->destroyed) ? 0 : 1;
        }
        return live;
    }

private:
    struct Key {
        std::type_index type = typeid(void);
        // Member-function pointers can be wider than plain ones, hence room for two. The zero fill
        // gives the bytes a shorter handler leaves unused the same value in every key.
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const Key& other) const {
            return type == other.type && std::memcmp(bytes, other.bytes, sizeof(bytes)) == 0;
        }
    };
    template <class F> static Key KeyOf(F handler) {
        static_assert(sizeof(F) <= sizeof(Key::bytes));
        Key key;
        key.type = typeid(F);
        std::memcpy(key.bytes, &handler, sizeof(F));
        return key;
    }
    struct Entry {
        std::shared_ptr<Life> life; // empty for free handlers
        const void* subscriber = nullptr;
        Key key;
        EventToken token = 0;
        std::function<void(Args...)> call;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
    EventToken m_lastToken = 0;
};

} // namespace Engine
