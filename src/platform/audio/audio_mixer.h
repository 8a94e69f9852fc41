#pragma once
// Inside the audio layer only: the table of sounds in flight that the device, clips and voices
// share. Game code uses AudioDevice, AudioClip and AudioVoice.

#include <cstdint>
#include <memory>

namespace Engine {

class AudioClip;

class AudioMixer {
public:
    // One sound in flight: a voice's main play or one of its one-shots.
    struct Play {
        std::uint64_t voice = 0;
        std::shared_ptr<AudioClip> clip; // kept alive while it sounds
        bool loop = false;
        bool main = false;
        bool paused = false;
        float scale = 1.0f;       // one-shot volume relative to its voice
        double position = 0.0;    // seconds into the clip
        std::uint64_t serial = 0; // start order: the oldest one-shot gives way first
    };

    static std::uint64_t NewVoiceId();
    static std::uint64_t Session();
    // Bytes of decoded sound per second of the open output, to turn a chunk's size into time.
    static double BytesPerSecond();
    static bool ClipIsCurrent(const AudioClip& clip);

    // Starts a play at `volume` (the voice's volume with mute applied, before `scale`).
    // False, with an error logged, when the mixer refuses it.
    static bool Start(std::uint64_t voice, const std::shared_ptr<AudioClip>& clip, bool loop,
                      bool main, float scale, float volume);
    static void Stop(std::uint64_t voice, bool mainOnly);
    static void SetPaused(std::uint64_t voice, bool paused);
    static void SetVolume(std::uint64_t voice, float volume);
    // Balance of the voice's decoded plays, -1 left .. 1 right (the music stream stays centred).
    static void SetPan(std::uint64_t voice, float pan);
    // Playback speed of the voice's decoded plays (and so their pitch); 1 plays as recorded.
    static void SetPitch(std::uint64_t voice, float pitch);
    static const Play* MainPlay(std::uint64_t voice);
    static int Count(std::uint64_t voice);
};

} // namespace Engine
