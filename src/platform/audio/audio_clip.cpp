#include "platform/audio/audio_clip.h"

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_mixer.h"
#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <filesystem>
#include <system_error>

namespace Engine {

AudioClip::AudioClip(Token, std::string path, Mix_Chunk* chunk, _Mix_Music* music, double length,
                     std::uint64_t session)
    : m_path(std::move(path)), m_name(std::filesystem::path(m_path).stem().string()),
      m_chunk(chunk), m_music(music), m_length(length), m_session(session) {}

AudioClip::~AudioClip() {
    // Freeing halts any channel still ringing out with this sound, so nothing reads freed memory.
    if (m_chunk != nullptr) {
        Mix_FreeChunk(m_chunk);
    }
    if (m_music != nullptr) {
        Mix_FreeMusic(m_music);
    }
}

bool AudioClip::IsCurrent() const {
    return AudioMixer::ClipIsCurrent(*this);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    return LoadAs(path, false);
}

std::shared_ptr<AudioClip> AudioClip::LoadStream(const std::string& path) {
    return LoadAs(path, true);
}

std::shared_ptr<AudioClip> AudioClip::LoadAs(const std::string& path, bool streamed) {
    auto fail = [&](const std::string& reason) {
        Log::Error("AudioClip: cannot load " + path + ": " + reason);
        return std::shared_ptr<AudioClip>();
    };
    if (!AudioDevice::IsOpen()) {
        return fail("the audio device is not open");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return fail(std::filesystem::exists(path, error) ? "not a file" : "no such file");
    }

    if (streamed) {
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        if (music == nullptr) {
            return fail(Mix_GetError());
        }
        // Voices end by the clock, so a stream whose length the decoder cannot tell would
        // never end: refuse it here rather than play it wrong.
        double length = Mix_MusicDuration(music);
        if (!(length >= 0.0)) {
            Mix_FreeMusic(music);
            return fail("its length is unknown");
        }
        return std::make_shared<AudioClip>(Token{}, path, nullptr, music, length,
                                           AudioMixer::Session());
    }

    // The file is closed here rather than by the mixer: SDL_mixer 2.6 forgets to close it when
    // a file that starts like Ogg fails to decode.
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) {
        return fail(SDL_GetError());
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 0);
    SDL_RWclose(file);
    if (chunk == nullptr) {
        return fail(Mix_GetError());
    }
    double length = chunk->alen / AudioMixer::BytesPerSecond();
    return std::make_shared<AudioClip>(Token{}, path, chunk, nullptr, length,
                                       AudioMixer::Session());
}

} // namespace Engine
