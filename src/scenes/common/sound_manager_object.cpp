#include "scenes/common/sound_manager_object.h"

#include "front_end/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

#include <memory>
#include <string>

namespace Scenes {

namespace {

// The bundled clips (assets/sounds/README.md, assets/music/README.md say what each one is).
struct SoundValues {
    // The game opens on the menus: their calm cue first (the level's cue changes it).
    const char* music = "music/menu_music.ogg";
    // The music files are mixed 9 dB and more under the effects; full volume keeps that balance.
    float musicVolume = 1.0f;
    const char* buttonClick = "sounds/button_click.ogg";
    const char* resultPanel = "sounds/result_panel.ogg";
    const char* collectArrow = "sounds/collect_arrow.ogg";
    const char* carBlast = "sounds/car_blast.ogg";
    const char* sirens[3] = {"sounds/police_siren_two_tone.ogg", "sounds/police_siren_wail.ogg",
                             "sounds/police_siren_yelp.ogg"};
};

std::shared_ptr<Engine::AudioClip> Effect(const char* relative) {
    return Engine::AudioClip::Load(Engine::Assets::Path(relative));
}

} // namespace

Engine::GameObject& CreateSoundManager() {
    const SoundValues values;
    Engine::GameObject& object = Engine::GameObject::Create("SoundManager");
    auto& musicSource = object.AddComponent<Engine::AudioSource>();
    musicSource.loop = true;
    musicSource.volume = values.musicVolume;
    auto& effects = object.AddComponent<Engine::AudioSource>();
    auto& manager = object.AddComponent<SoundManager>();
    manager.audioForMusic = musicSource;
    manager.audioForSound = effects;

    if (!Engine::AudioDevice::IsOpen()) {
        Engine::Log::Error("The audio device is not open: the sound manager has no sounds");
        return object;
    }
    // Streamed: a minute of music need not sit decoded in memory; effects are decoded so they
    // start at once and overlap.
    manager.backGroundMusic = Engine::AudioClip::LoadStream(Engine::Assets::Path(values.music));
    musicSource.clip = manager.backGroundMusic;
    manager.buttonClick = Effect(values.buttonClick);
    manager.resultPanel = Effect(values.resultPanel);
    manager.collectArrow = Effect(values.collectArrow);
    manager.carBlastSound = Effect(values.carBlast);
    for (const char* siren : values.sirens) {
        if (auto clip = Effect(siren)) {
            manager.policeCarSound.push_back(std::move(clip));
        }
    }
    return object;
}

} // namespace Scenes
