#pragma once
// Two values authored on wave effects; nothing reads them.

#include "platform/core/behaviour.h"

#include <cstdint>
#include <utility>

class Wave : public Engine::Cloneable<Wave, Engine::Behaviour> {
public:
    std::pair<std::int32_t, std::int32_t> m_waveResolution{0, 0};
    float m_waveSize = 0.0f;
};
