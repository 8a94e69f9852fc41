#pragma once
// The music a scene asks for: before its first frame it puts `clip` on the sound manager's music
// source and starts it there, unless that file is already on it (a reloaded level keeps its
// music running). The music switch still rules: with it off the clip is only put in place, for
// the settings pop-up to start. A scene without a cue keeps whatever plays.

#include "platform/core/behaviour.h"

#include <memory>

namespace Engine {
class AudioClip;
}

namespace Brimvale::Sound {

class MusicCue : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::AudioClip> clip; // configured: a streamed loop

    void Start() override;
};

} // namespace Brimvale::Sound
