#pragma once
// What a scene builds the same way at every attempt (a level is built again for each one), kept
// for the next build that asks with an equal key. A new runtime starts without it, as a new
// process would (run_statics.h). Each one is a static: it registers itself for the whole process.

#include "platform/core/run_statics.h"

#include <optional>
#include <utility>

namespace Engine {

template <typename Key, typename Value> class KeptPerRun {
public:
    KeptPerRun() {
        RunStatics::Register([this] { m_kept.reset(); });
    }
    KeptPerRun(const KeptPerRun&) = delete;
    KeptPerRun& operator=(const KeptPerRun&) = delete;

    // The kept value when `key` equals the last one asked, else what `build()` makes, kept.
    template <typename Build> const Value& Get(const Key& key, Build&& build) {
        if (!m_kept || !(m_kept->first == key)) {
            m_kept.emplace(key, std::forward<Build>(build)());
        }
        return m_kept->second;
    }

private:
    std::optional<std::pair<Key, Value>> m_kept;
};

} // namespace Engine
