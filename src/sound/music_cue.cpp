#include "sound/music_cue.h"

#include "front_end/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"

namespace Brimvale::Sound {

void MusicCue::Start() {
    SoundManager* manager = SoundManager::Instance.Get();
    Engine::AudioSource* music = manager != nullptr ? manager->audioForMusic.Get() : nullptr;
    // Each load of a scene opens its own copy of the file: the same file is the same music.
    if (music == nullptr || !clip || (music->clip && music->clip->Path() == clip->Path())) {
        return;
    }
    music->clip = clip;
    if (manager->IsMusicOn) {
        manager->PlayMusic();
    }
}

} // namespace Brimvale::Sound
