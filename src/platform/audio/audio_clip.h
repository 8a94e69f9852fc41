#pragma once
// A sound read from a file (WAV or OGG), shared by every voice that plays it.

#include <cstdint>
#include <memory>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace Engine {

class AudioClip {
public:
    // Decodes the whole file into memory: for effects, which must start at once and overlap.
    // The audio device must be open. A missing or damaged file logs an error and gives nullptr.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // Opens the file to stream through the mixer's single music stream: for long music that
    // should not sit decoded in memory. Only one streamed clip sounds at a time, and only as a
    // voice's main play. Same errors as Load.
    static std::shared_ptr<AudioClip> LoadStream(const std::string& path);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The file name without folder and extension, as logs and stats show the clip.
    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    // Seconds of sound at normal speed.
    double Length() const { return m_length; }
    bool IsStreamed() const { return m_music != nullptr; }
    // Decoded for the output open now: a clip of an output closed since no longer plays.
    bool IsCurrent() const;

private:
    struct Token {};

public:
    AudioClip(Token, std::string path, Mix_Chunk* chunk, _Mix_Music* music, double length,
              std::uint64_t session);

private:
    friend class AudioMixer;

    static std::shared_ptr<AudioClip> LoadAs(const std::string& path, bool streamed);

    std::string m_path;
    std::string m_name;
    Mix_Chunk* m_chunk = nullptr;
    _Mix_Music* m_music = nullptr;
    double m_length = 0.0;
    // Which opening of the device decoded it: a clip is only valid for the output it was made for.
    std::uint64_t m_session = 0;
};

} // namespace Engine
