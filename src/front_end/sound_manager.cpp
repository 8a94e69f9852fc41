/*
 * Keeps one sound manager alive across scene loads and drives two audio sources, one for music and
 * one for effects. Awake settles which instance stays, and Start then reads the stored switches
 * and sets the music to match. Effects all go through PlaySound, which checks the sound switch;
 * PlayMusic and StopMusic check no switch, so their callers must decide first.
 */
#include "front_end/sound_manager.h"

#include "front_end/global_variables.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/run_statics.h"
#include "platform/storage/settings_store.h"

void SoundManager::Awake() {
    if (Instance.IsAbsent()) {
        Instance = Engine::Ref<SoundManager>(this);
        Engine::DontDestroyOnLoad(gameObject());
    } else if (Instance.Raw() != this) {
        // Instance still points at the first manager here, so code that reads it, such as
        // SettingPopUp, keeps the survivor.
        Engine::Destroy(gameObject());
    }
}

void SoundManager::Start() {
    Engine::SettingsStore& settings = Engine::Settings();
    // A key that was never stored reads as "true", so both switches start on; SettingPopUp::Start
    // uses the same default and agrees.
    IsSoundOn = settings.GetString(SettingsKeys::Sound, "true") == "true";
    IsMusicOn = settings.GetString(SettingsKeys::Music, "true") == "true";
    if (settings.GetString(SettingsKeys::Music, "true") == "true") {
        PlayMusic();
    } else {
        StopMusic();
    }
}

void SoundManager::PlaySound(const std::shared_ptr<Engine::AudioClip>& Value) {
    if (IsSoundOn && audioForSound) {
        audioForSound->PlayOneShot(Value);
    }
}

void SoundManager::PlayMusic() {
    if (audioForMusic) {
        audioForMusic->Play();
    }
}

void SoundManager::StopMusic() {
    if (audioForMusic) {
        audioForMusic->Stop();
    }
}

void SoundManager::OnClickPlayButtonSound() {
    PlaySound(buttonClick);
}
void SoundManager::OnClickPlayResultShowSound() {
    PlaySound(resultPanel);
}
void SoundManager::OnClickPlayRewardShowSound() {
    PlaySound(collectArrow);
}
void SoundManager::OnCarCrashedSound() {
    PlaySound(carBlastSound);
}

void SoundManager::PlayPoliceSiren() {
    // With no clips there is no valid index to draw, so this must come before the lookup.
    if (policeCarSound.empty()) {
        // A scene without sirens is an authoring slip; the level still starts.
        Engine::Log::Error("SoundManager has no police siren to play");
        return;
    }
    const int index = Engine::Random::Range(0, static_cast<int>(policeCarSound.size()));
    PlaySound(policeCarSound[static_cast<size_t>(index)]);
}

namespace {
// A new runtime starts without the last run's sound manager (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun =
    Engine::RunStatics::Register([] { SoundManager::Instance.Reset(); });
} // namespace
