#include "platform/audio/audio_device.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>

namespace Engine {
namespace {

// 44.1 kHz stereo is what phones and desktops mix at natively, and the rate of the clips (mono
// ones are spread to both sides when loaded). 1024 frames (23 ms) keeps a tap's click prompt
// without underruns.
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;

// Plays a channel's clip at another speed: a mixer effect that ignores what the channel hands it
// and reads the clip itself, interpolating, at `ratio` frames per output frame. One per
// channel, living as long as the table, so the mixer thread never reads a freed one; the main
// thread sets the clip while the effect is not registered and only moves `ratio` after.
struct Resampler {
    std::atomic<float> ratio{1.0f};
    const Sint16* data = nullptr;
    size_t frames = 0;
    int channels = 2;
    bool loop = false;
    double position = 0.0; // frames into the clip; the mixer thread's alone once registered
    std::atomic<bool> registered{false}; // cleared by the mixer when the channel stops
};

void Resample(int, void* stream, int length, void* user) {
    auto& r = *static_cast<Resampler*>(user);
    auto* out = static_cast<Sint16*>(stream);
    const int frames = length / static_cast<int>(sizeof(Sint16)) / r.channels;
    const double step = r.ratio.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        if (r.position >= static_cast<double>(r.frames)) {
            if (!r.loop) {
                std::fill(out + i * r.channels, out + frames * r.channels, Sint16{0});
                return;
            }
            r.position = std::fmod(r.position, static_cast<double>(r.frames));
        }
        const auto first = static_cast<size_t>(r.position);
        const size_t second = first + 1 < r.frames ? first + 1 : (r.loop ? 0 : first);
        const double part = r.position - static_cast<double>(first);
        for (int c = 0; c < r.channels; ++c) {
            double a = r.data[first * static_cast<size_t>(r.channels) + static_cast<size_t>(c)];
            double b = r.data[second * static_cast<size_t>(r.channels) + static_cast<size_t>(c)];
            out[i * r.channels + c] = static_cast<Sint16>(std::lround(a + (b - a) * part));
        }
        r.position += step;
    }
}

void ResampleDone(int, void* user) {
    static_cast<Resampler*>(user)->registered = false;
}

struct State {
    AudioOutput output = AudioOutput::None;
    std::uint64_t session = 0;
    std::uint64_t nextVoice = 1;
    std::uint64_t nextSerial = 1;
    int nextChannel = 0;
    double bytesPerSecond = 0.0;
    std::array<std::optional<AudioMixer::Play>, AudioDevice::kChannelCount> channels;
    std::optional<AudioMixer::Play> stream; // the music stream's one play
    std::array<Resampler, AudioDevice::kChannelCount> resamplers;
    bool canResample = false; // the output is 16-bit: what the resampler reads and writes
    int outputChannels = 2;
    int frequency = 0;
    std::atomic<std::uint64_t> outputBytes{0};
};

// Lives for the whole process on purpose: voices in static storage may be destroyed after any
// other static, and must still find the table.
State& S() {
    static State* state = new State();
    return *state;
}

int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

std::string OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return SDL_GetError();
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        std::string reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return reason;
    }
    return {};
}

template <class Each> void ForEachPlay(Each each) {
    State& s = S();
    for (int channel = 0; channel < AudioDevice::kChannelCount; ++channel) {
        if (s.channels[channel]) {
            each(*s.channels[channel], channel);
        }
    }
    if (s.stream) {
        each(*s.stream, -1);
    }
}

void Halt(int channel) {
    if (channel < 0) {
        Mix_HaltMusic();
    } else {
        Mix_HaltChannel(channel);
    }
}

void Release(int channel) {
    if (channel < 0) {
        S().stream.reset();
    } else {
        S().channels[channel].reset();
    }
}

// A free channel, searched round-robin so a sound that just ended (by our clock) can ring out
// its last milliseconds before its channel is reused; when all are taken, the oldest one-shot
// (or else the oldest play) gives way.
int TakeChannel() {
    State& s = S();
    for (int i = 0; i < AudioDevice::kChannelCount; ++i) {
        int channel = (s.nextChannel + i) % AudioDevice::kChannelCount;
        if (!s.channels[channel]) {
            s.nextChannel = (channel + 1) % AudioDevice::kChannelCount;
            return channel;
        }
    }
    int oldest = 0;
    auto older = [](const AudioMixer::Play& a, const AudioMixer::Play& b) {
        if (a.main != b.main) {
            return !a.main;
        }
        return a.serial < b.serial;
    };
    for (int channel = 1; channel < AudioDevice::kChannelCount; ++channel) {
        if (older(*s.channels[channel], *s.channels[oldest])) {
            oldest = channel;
        }
    }
    Mix_HaltChannel(oldest);
    s.channels[oldest].reset();
    return oldest;
}

} // namespace

bool AudioDevice::Open(Mode mode) {
    State& s = S();
    if (s.output != AudioOutput::None) {
        return true;
    }
    std::string deviceFailure;
    if (mode == Mode::Auto) {
        deviceFailure = OpenMixer();
        if (deviceFailure.empty()) {
            const char* driver = SDL_GetCurrentAudioDriver();
            std::string name = driver != nullptr ? driver : "";
            // SDL_AUDIODRIVER=dummy in the environment already asks for silence.
            s.output = name == "dummy" ? AudioOutput::Silent : AudioOutput::Device;
            Log::Info("Audio: output through " + name);
        }
    }
    if (s.output == AudioOutput::None) {
        // The dummy driver only opens on demand; this override beats SDL_AUDIODRIVER too.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        std::string silentFailure = OpenMixer();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!silentFailure.empty()) {
            Log::Error("Audio: cannot open any output: " + silentFailure);
            return false;
        }
        s.output = AudioOutput::Silent;
        Log::Info(mode == Mode::Auto
                      ? "Audio: no output device (" + deviceFailure + "), playing silently"
                      : std::string("Audio: silent output"));
    }

    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(kChannelCount);
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    s.canResample = format == AUDIO_S16SYS && channels > 0;
    s.outputChannels = channels;
    s.frequency = frequency;
    s.outputBytes = 0;
    // Counts what goes out; runs on the mixer's thread after every mix.
    Mix_SetPostMix(
        [](void* user, Uint8*, int length) {
            static_cast<State*>(user)->outputBytes.fetch_add(static_cast<std::uint64_t>(length),
                                                             std::memory_order_relaxed);
        },
        &s);
    s.bytesPerSecond = static_cast<double>(frequency) * channels *
                       static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8);
    ++s.session;
    s.nextChannel = 0;
    return true;
}

void AudioDevice::Close() {
    State& s = S();
    if (s.output == AudioOutput::None) {
        return;
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& channel : s.channels) {
        channel.reset();
    }
    s.stream.reset();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.output = AudioOutput::None;
    s.bytesPerSecond = 0.0;
}

bool AudioDevice::IsOpen() {
    return S().output != AudioOutput::None;
}

AudioOutput AudioDevice::Output() {
    return S().output;
}

void AudioDevice::Advance(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) {
        return;
    }
    State& s = S();
    auto step = [&](std::optional<AudioMixer::Play>& slot) {
        if (!slot || slot->paused) {
            return;
        }
        AudioMixer::Play& play = *slot;
        play.position += seconds;
        double length = play.clip->Length();
        if (play.position < length) {
            return;
        }
        if (play.loop && length > 0.0) {
            play.position = std::fmod(play.position, length);
        } else {
            // Ran out by our clock: the mixer lets its last buffer ring out on its own.
            slot.reset();
        }
    };
    for (auto& channel : s.channels) {
        step(channel);
    }
    step(s.stream);
}

int AudioDevice::PlayCount() {
    int count = 0;
    ForEachPlay([&](const AudioMixer::Play&, int) { ++count; });
    return count;
}

double AudioDevice::OutputSeconds() {
    const State& s = S();
    if (s.output == AudioOutput::None || s.bytesPerSecond <= 0.0) {
        return 0.0;
    }
    return static_cast<double>(s.outputBytes.load(std::memory_order_relaxed)) / s.bytesPerSecond;
}

std::uint64_t AudioMixer::NewVoiceId() {
    return S().nextVoice++;
}

std::uint64_t AudioMixer::Session() {
    return S().session;
}

double AudioMixer::BytesPerSecond() {
    return S().bytesPerSecond;
}

bool AudioMixer::ClipIsCurrent(const AudioClip& clip) {
    return S().output != AudioOutput::None && clip.m_session == S().session;
}

bool AudioMixer::Start(std::uint64_t voice, const std::shared_ptr<AudioClip>& clip, bool loop,
                       bool main, float scale, float volume) {
    State& s = S();
    Play play{voice, clip, loop, main, false, scale, 0.0, s.nextSerial++};
    int level = MixVolume(volume * scale);
    if (clip->IsStreamed()) {
        if (s.stream) {
            Mix_HaltMusic();
            s.stream.reset();
        }
        Mix_VolumeMusic(level);
        // For the music stream 1 means "once" and -1 "for ever".
        if (Mix_PlayMusic(clip->m_music, loop ? -1 : 1) != 0) {
            Log::Error("Audio: cannot play " + clip->Name() + ": " + Mix_GetError());
            return false;
        }
        s.stream = std::move(play);
        return true;
    }
    int channel = TakeChannel();
    Mix_Volume(channel, level);
    // A new play starts unpanned at its own speed; its voice sets both again after.
    Mix_SetPanning(channel, 255, 255);
    s.resamplers[static_cast<size_t>(channel)].ratio = 1.0f;
    if (Mix_PlayChannel(channel, clip->m_chunk, loop ? -1 : 0) < 0) {
        Log::Error("Audio: cannot play " + clip->Name() + ": " + Mix_GetError());
        return false;
    }
    s.channels[channel] = std::move(play);
    return true;
}

void AudioMixer::Stop(std::uint64_t voice, bool mainOnly) {
    ForEachPlay([&](const Play& play, int channel) {
        if (play.voice == voice && (play.main || !mainOnly)) {
            Halt(channel);
            Release(channel);
        }
    });
}

void AudioMixer::SetPaused(std::uint64_t voice, bool paused) {
    ForEachPlay([&](Play& play, int channel) {
        if (play.voice != voice || play.paused == paused) {
            return;
        }
        play.paused = paused;
        if (channel < 0) {
            paused ? Mix_PauseMusic() : Mix_ResumeMusic();
        } else {
            paused ? Mix_Pause(channel) : Mix_Resume(channel);
        }
    });
}

void AudioMixer::SetVolume(std::uint64_t voice, float volume) {
    ForEachPlay([&](const Play& play, int channel) {
        if (play.voice != voice) {
            return;
        }
        int level = MixVolume(volume * play.scale);
        if (channel < 0) {
            Mix_VolumeMusic(level);
        } else {
            Mix_Volume(channel, level);
        }
    });
}

void AudioMixer::SetPan(std::uint64_t voice, float pan) {
    // Balance, not a pan law: the centre keeps both sides at full level.
    auto side = [](float gain) {
        return static_cast<Uint8>(std::lround(std::clamp(gain, 0.0f, 1.0f) * 255.0f));
    };
    ForEachPlay([&](const Play& play, int channel) {
        if (play.voice == voice && channel >= 0) {
            Mix_SetPanning(channel, side(1.0f - pan), side(1.0f + pan));
        }
    });
}

void AudioMixer::SetPitch(std::uint64_t voice, float pitch) {
    State& s = S();
    if (!s.canResample) {
        return;
    }
    ForEachPlay([&](const Play& play, int channel) {
        if (play.voice != voice || channel < 0) {
            return;
        }
        Resampler& r = s.resamplers[static_cast<size_t>(channel)];
        r.ratio = pitch;
        if (r.registered || pitch == 1.0f) {
            return;
        }
        const Mix_Chunk* chunk = play.clip->m_chunk;
        r.channels = s.outputChannels;
        r.data = reinterpret_cast<const Sint16*>(chunk->abuf);
        r.frames = chunk->alen / sizeof(Sint16) / static_cast<size_t>(r.channels);
        r.loop = play.loop;
        // Where the channel has got to by our clock, so a change mid-play does not jump back.
        r.position = std::fmod(play.position, std::max(play.clip->Length(), 1e-9)) * s.frequency;
        r.registered = r.frames > 1 && Mix_RegisterEffect(channel, Resample, ResampleDone, &r) != 0;
    });
}

const AudioMixer::Play* AudioMixer::MainPlay(std::uint64_t voice) {
    const Play* found = nullptr;
    ForEachPlay([&](const Play& play, int) {
        if (play.voice == voice && play.main) {
            found = &play;
        }
    });
    return found;
}

int AudioMixer::Count(std::uint64_t voice) {
    int count = 0;
    ForEachPlay([&](const Play& play, int) { count += play.voice == voice ? 1 : 0; });
    return count;
}

} // namespace Engine
