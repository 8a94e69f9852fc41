#pragma once
// A scene object's sound: a clip with loop, volume and mute, plus overlapping one-shots.

#include "platform/audio/audio_voice.h"
#include "platform/core/component.h"

#include <memory>

namespace Engine {

class AudioSource : public Cloneable<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f; // 0..1

    void Play() { m_voice.Play(clip, loop, volume); }
    void Stop() { m_voice.Stop(); }
    void Pause() { m_voice.Pause(); }
    void UnPause() { m_voice.Resume(); }
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f) {
        m_voice.PlayOneShot(oneShot, volumeScale);
    }
    bool isPlaying() const { return m_voice.IsPlaying(); }
    bool mute() const { return m_voice.IsMuted(); }
    void SetMute(bool mute) { m_voice.SetMute(mute); }
    // Plays of the source in flight, main clip and one-shots: what tests read.
    int playCount() const { return m_voice.PlayCount(); }
    const AudioVoice& voice() const { return m_voice; }

    void Awake() override {
        if (playOnAwake) {
            Play();
        }
    }
    // Sounds stop with their object, as a disabled source falls silent.
    void OnDisable() override { m_voice.Stop(); }

private:
    AudioVoice m_voice;
};

} // namespace Engine
