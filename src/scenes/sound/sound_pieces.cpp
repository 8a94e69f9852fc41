/*
 * Builds the sound objects a scene places and gives them their clips. Short effects come from a
 * cache shared by every build during a run, while music is opened as a stream for each cue. Both
 * paths first ask whether the audio device is open and otherwise leave the clip empty, so the
 * objects and their components exist either way.
 */
#include "scenes/sound/sound_pieces.h"

#include "level/level_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/core/run_statics.h"
#include "sound/engine_hum.h"
#include "sound/level_event_sounds.h"
#include "sound/music_cue.h"
#include "sound/police_sirens.h"
#include "sound/reward_sound.h"

#include <map>
#include <memory>
#include <string>

namespace Scenes {

namespace {

// The clips (assets/sounds/README.md and assets/music/README.md say what each one is).
struct SoundPieceValues {
    const char* menuMusic = "music/menu_music.ogg";
    const char* chaseMusic = "music/chase_music.ogg";
    const char* loopClosed = "sounds/loop_closed.ogg";
    const char* groundDrop = "sounds/ground_drop.ogg";
    const char* carSwallowed = "sounds/car_swallowed.ogg";
    const char* engine = "sounds/engine_loop.ogg";
    const char* sirens[3] = {"sounds/police_siren_two_tone_loop.ogg",
                             "sounds/police_siren_wail_loop.ogg",
                             "sounds/police_siren_yelp_loop.ogg"};
};

// Decoded once for the run's output: the level is built again for every attempt, and decoding
// its effects again took two frames' time.
std::map<std::string, std::shared_ptr<Engine::AudioClip>>& DecodedEffects() {
    // Built on the first call, so it is ready whichever file's statics are initialised first.
    static std::map<std::string, std::shared_ptr<Engine::AudioClip>> clips;
    return clips;
}
// Kept for its initialiser, which registers the callback during static initialisation; nothing
// here reads the value.
[[maybe_unused]] const bool kEffectsDecodedEachRun =
    Engine::RunStatics::Register([] { DecodedEffects().clear(); });

std::shared_ptr<Engine::AudioClip> Effect(const char* relative) {
    if (!Engine::AudioDevice::IsOpen()) {
        return nullptr;
    }
    // A reference into the map, so the assignment below also updates the cache. A path asked for
    // the first time gets a null entry here, which then leads to a load.
    std::shared_ptr<Engine::AudioClip>& kept = DecodedEffects()[relative];
    // A kept clip that no longer counts as current is loaded again and replaces the old entry.
    if (!kept || !kept->IsCurrent()) {
        kept = Engine::AudioClip::Load(Engine::Assets::Path(relative));
    }
    return kept;
}

// Streamed: a minute of music need not sit decoded in memory.
Engine::GameObject& AddMusicCue(const char* music) {
    Engine::GameObject& object = Engine::GameObject::Create("MusicCue");
    auto& cue = object.AddComponent<Brimvale::Sound::MusicCue>();
    if (Engine::AudioDevice::IsOpen()) {
        cue.clip = Engine::AudioClip::LoadStream(Engine::Assets::Path(music));
    }
    return object;
}

} // namespace

Engine::GameObject& AddLevelSounds(LevelManager& manager) {
    const SoundPieceValues values;
    AddMusicCue(values.chaseMusic);
    Engine::GameObject& object = Engine::GameObject::Create("LevelSounds");
    auto& events = object.AddComponent<Brimvale::Sound::LevelEventSounds>();
    events.levelManager = &manager;
    events.loopClosed = Effect(values.loopClosed);
    events.groundDrop = Effect(values.groundDrop);
    events.carSwallowed = Effect(values.carSwallowed);
    object.AddComponent<Brimvale::Sound::EngineHum>().clip = Effect(values.engine);
    auto& sirens = object.AddComponent<Brimvale::Sound::PoliceSirens>();
    sirens.levelManager = &manager;
    for (const char* siren : values.sirens) {
        // Null clips are left out, so the list holds only usable pointers; with the device closed
        // it stays empty.
        if (auto clip = Effect(siren)) {
            sirens.sirens.push_back(std::move(clip));
        }
    }
    return object;
}

Engine::GameObject& AddMenuMusic() {
    return AddMusicCue(SoundPieceValues{}.menuMusic);
}

Engine::GameObject& AddRewardSound() {
    Engine::GameObject& object = Engine::GameObject::Create("RewardSound");
    object.AddComponent<Brimvale::Sound::RewardSound>();
    return object;
}

} // namespace Scenes
