/*
 * Turns a voice's play, volume, pan and pitch requests into calls on the shared mixer table, keyed
 * by the voice's id. The voice keeps only its settings and last clip; whether something sounds, is
 * paused or how far it has run is asked of AudioMixer each time. Both kinds of play pass the same
 * Playable check, then start, then get pitch and pan, because Start takes only volumes.
 */
#include "platform/audio/audio_voice.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// Not-a-number is tested first because every comparison with it is false, so the clamp would let
// it through. 1.5 becomes 1 and -0.2 becomes 0.
float ClampVolume(float volume) {
    return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// A clip that may play now; says why not otherwise.
bool Playable(const std::shared_ptr<AudioClip>& clip) {
    // This test must stay first: the later checks and messages dereference the clip.
    if (!clip) {
        Log::Error("AudioVoice: no clip to play");
        return false;
    }
    if (!AudioDevice::IsOpen()) {
        Log::Error("AudioVoice: cannot play " + clip->Name() + ": the audio device is not open");
        return false;
    }
    if (!AudioMixer::ClipIsCurrent(*clip)) {
        Log::Error("AudioVoice: cannot play " + clip->Name() +
                   ": it was loaded for an audio device since closed");
        return false;
    }
    return true;
}

} // namespace

AudioVoice::AudioVoice() : m_id(AudioMixer::NewVoiceId()) {}

// The copy has its own id, so stopping either voice leaves the other's plays alone. Clip and loop
// are not taken over, so Clip() is null until the copy's first Play.
AudioVoice::AudioVoice(const AudioVoice& other)
    : m_id(AudioMixer::NewVoiceId()), m_volume(other.m_volume), m_pan(other.m_pan),
      m_pitch(other.m_pitch), m_mute(other.m_mute) {}

AudioVoice::~AudioVoice() {
    AudioMixer::Stop(m_id, false);
}

void AudioVoice::Play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) {
    // Stopping comes before the checks, so a refused clip still ends the old main play. Passing
    // true spares the one-shots.
    AudioMixer::Stop(m_id, true);
    m_clip = clip;
    m_loop = loop;
    SetVolume(volume);
    if (!Playable(clip)) {
        return;
    }
    // A clip with no sound in it has nothing to play and ends at once.
    if (clip->Length() <= 0.0) {
        return;
    }
    // A muted voice still starts its play, at volume 0, so a later unmute finds it already under
    // way.
    if (AudioMixer::Start(m_id, clip, loop, true, 1.0f, m_mute ? 0.0f : m_volume)) {
        ApplyPitchAndPan();
    }
}

void AudioVoice::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!Playable(clip)) {
        return;
    }
    if (clip->IsStreamed()) {
        Log::Error("AudioVoice: " + clip->Name() + " is streamed and cannot play as a one-shot");
        return;
    }
    if (clip->Length() <= 0.0) {
        return;
    }
    if (AudioMixer::Start(m_id, clip, false, false, ClampVolume(volumeScale),
                          m_mute ? 0.0f : m_volume)) {
        ApplyPitchAndPan();
    }
}

void AudioVoice::Stop() {
    AudioMixer::Stop(m_id, false);
}

void AudioVoice::Pause() {
    AudioMixer::SetPaused(m_id, true);
}

void AudioVoice::Resume() {
    AudioMixer::SetPaused(m_id, false);
}

bool AudioVoice::IsPlaying() const {
    const AudioMixer::Play* play = AudioMixer::MainPlay(m_id);
    return play != nullptr && !play->paused;
}

bool AudioVoice::IsPaused() const {
    const AudioMixer::Play* play = AudioMixer::MainPlay(m_id);
    return play != nullptr && play->paused;
}

int AudioVoice::PlayCount() const {
    return AudioMixer::Count(m_id);
}

double AudioVoice::Time() const {
    const AudioMixer::Play* play = AudioMixer::MainPlay(m_id);
    return play != nullptr ? play->position : 0.0;
}

void AudioVoice::SetVolume(float volume) {
    m_volume = ClampVolume(volume);
    ApplyVolume();
}

void AudioVoice::SetMute(bool mute) {
    m_mute = mute;
    ApplyVolume();
}

void AudioVoice::SetPan(float pan) {
    m_pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    AudioMixer::SetPan(m_id, m_pan);
}

void AudioVoice::SetPitch(float pitch) {
    // A pitch of 0 becomes 0.25, so this never brings a play to a standstill.
    m_pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.25f, 4.0f);
    AudioMixer::SetPitch(m_id, m_pitch);
}

void AudioVoice::ApplyPitchAndPan() const {
    AudioMixer::SetPitch(m_id, m_pitch);
    AudioMixer::SetPan(m_id, m_pan);
}

void AudioVoice::ApplyVolume() const {
    AudioMixer::SetVolume(m_id, m_mute ? 0.0f : m_volume);
}

} // namespace Engine
