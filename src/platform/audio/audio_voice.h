#pragma once
// A voice: one thing in the scene that makes sound, with its own volume and mute.
//
// It has one main play (Play: a clip once or looping, replaced by the next Play) and any number
// of one-shots (PlayOneShot: overlapping effects that never cut each other or the main play
// off). Volume and mute reach every play of the voice at once, also those already sounding.
// Destroying the voice stops everything it plays, so keep it where it stays put (a member of a
// component): it does not move, and a copy is a new, silent voice. Main thread only.

#include <cstdint>
#include <memory>

namespace Engine {

class AudioClip;

class AudioVoice {
public:
    AudioVoice();
    // A copy takes the volume and mute of `other` and starts silent, as a cloned object does.
    AudioVoice(const AudioVoice& other);
    AudioVoice& operator=(const AudioVoice&) = delete;
    ~AudioVoice();

    // Sets the volume (0..1), then plays `clip` from its start as the main play, stopping the
    // previous main play; one-shots go on. A missing clip or a closed device logs an error and
    // leaves the voice without a main play. A streamed clip takes the music stream from any
    // other voice that held it.
    void Play(const std::shared_ptr<AudioClip>& clip, bool loop = false, float volume = 1.0f);
    // Plays `clip` once over whatever the voice already plays, at the voice's volume times
    // `volumeScale` (0..1). Streamed clips cannot be one-shots (error logged).
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    // Stops the main play and every one-shot.
    void Stop();
    // Holds every play of the voice where it is; Resume carries on from there. Plays started
    // while paused sound at once.
    void Pause();
    void Resume();

    // The main play is sounding: started, not paused, not run out, not stopped.
    bool IsPlaying() const;
    // The main play is held by Pause.
    bool IsPaused() const;
    // Plays of this voice in flight, main play and one-shots, paused ones included.
    int PlayCount() const;
    // Seconds into the main play's clip (wraps with a loop); 0 without a main play.
    double Time() const;

    void SetVolume(float volume); // clamped to 0..1; not-a-number counts as 0
    float Volume() const { return m_volume; }
    // Left-right balance of every play of the voice, -1 (left only) .. 1 (right only), 0 both
    // sides at full level; also for plays already sounding. The music stream stays centred.
    void SetPan(float pan);
    float Pan() const { return m_pan; }
    // Playback speed of the voice's plays, 0.25 .. 4: 2 sounds an octave higher, and a loop runs
    // round twice as often. Our clock still ends a one-shot after its clip's recorded length.
    // The music stream keeps its speed.
    void SetPitch(float pitch);
    float Pitch() const { return m_pitch; }
    // Muted plays keep running and keep time, silently.
    void SetMute(bool mute);
    bool IsMuted() const { return m_mute; }

    // The clip of the last Play, still set after the play ended.
    const std::shared_ptr<AudioClip>& Clip() const { return m_clip; }
    bool IsLooping() const { return m_loop; }

private:
    void ApplyVolume() const;
    // Pitch first: the speed change replaces what the channel plays, the balance then shares it.
    void ApplyPitchAndPan() const;

    std::uint64_t m_id;
    std::shared_ptr<AudioClip> m_clip;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    float m_pitch = 1.0f;
    bool m_mute = false;
    bool m_loop = false;
};

} // namespace Engine
