#pragma once
// Plays the music and the sound effects, and holds the two switches. The first instance survives
// every scene load; a later one (in a scene loaded again) removes its object at once.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <memory>
#include <vector>

class SoundManager : public Engine::Behaviour {
public:
    bool IsSoundOn = false;
    bool IsMusicOn = false;
    Engine::Ref<Engine::AudioSource> audioForMusic;     // clip and looping set on the source itself
    Engine::Ref<Engine::AudioSource> audioForSound;     // effects as overlapping one-shots
    std::shared_ptr<Engine::AudioClip> backGroundMusic; // configured; the music source's clip plays
    std::shared_ptr<Engine::AudioClip> buttonClick;
    std::shared_ptr<Engine::AudioClip> resultPanel;
    std::shared_ptr<Engine::AudioClip> collectArrow;
    std::shared_ptr<Engine::AudioClip> carBlastSound;
    std::vector<std::shared_ptr<Engine::AudioClip>> policeCarSound; // sirens; at least one

    static inline Engine::Ref<SoundManager> Instance;

    void PlaySound(const std::shared_ptr<Engine::AudioClip>& Value);
    void PlayMusic();
    void StopMusic();
    void OnClickPlayButtonSound();
    void OnClickPlayResultShowSound();
    void OnClickPlayRewardShowSound();
    void OnCarCrashedSound();
    void PlayPoliceSiren();

    void Awake() override;
    void Start() override;
};
