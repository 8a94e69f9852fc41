/*
 * Sets a run up to be recorded, replayed or both, by supplying its options, clock and input hooks.
 * Open comes first and loads the recording or picks the file to write; RunOptions then gives the
 * options the run must use, and Clock takes those and wraps the frame clock. Attach has to follow
 * Clock, because the recorder is created there. The caller owns the recorder through the returned
 * clock, while this class keeps a bare pointer to it, so Close must run before that clock is
 * destroyed.
 */
#include "app/replay_session.h"

#include "platform/core/log.h"
#include "platform/replay/rotation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace App {

namespace {

constexpr int kKeptRuns = 3;
// An hour or more of play; a longer run keeps its start.
constexpr std::int64_t kKeptRunBytes = 16 << 20;

// No value means the path is empty or the file cannot be opened; an empty file gives an empty
// string instead.
std::optional<std::string> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (path.empty() || !file) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A private copy, so a replay never changes the player's store nor the one it was recorded on.
std::string WriteSettingsCopy(const std::optional<std::string>& bytes) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                       "/brimvale-replay-settings-XXXXXX";
    // mkstemp creates the file and overwrites the X's in path itself, so from here on path is the
    // real name.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return "";
    }
    bool written = true;
    // Without bytes the file stays empty and its path is still returned.
    if (bytes) {
        size_t done = 0;
        while (written && done < bytes->size()) {
            // write may take fewer bytes than asked, so each round goes on from done; 0 or an
            // error counts as failure.
            const ssize_t n = write(fd, bytes->data() + done, bytes->size() - done);
            written = n > 0;
            done += written ? static_cast<size_t>(n) : 0;
        }
    }
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

} // namespace

ReplaySession::~ReplaySession() {
    if (!m_settingsCopy.empty()) {
        // The empty suffix is the copy itself, the others are files a store may leave beside it.
        // unlink on one that does not exist fails harmlessly.
        for (const char* sibling : {"", "-journal", "-wal", "-shm", "-lock"}) {
            unlink((m_settingsCopy + sibling).c_str());
        }
    }
}

bool ReplaySession::Open(const Options& options, const std::string& settingsPath) {
    if (!options.replay.empty()) {
        Engine::Replay::ReadResult read = Engine::Replay::ReadFile(
            options.replay, Engine::Replay::BuildVersion(), options.partial);
        if (!read.recording) {
            std::fprintf(stderr, "brimvale: cannot replay %s: %s\n", options.replay.c_str(),
                         read.error.c_str());
            return false;
        }
        if (!read.warning.empty()) {
            std::fprintf(stderr, "brimvale: warning: %s: %s\n", options.replay.c_str(),
                         read.warning.c_str());
        }
        // Must come before the recording is moved into m_player below.
        m_settingsCopy = WriteSettingsCopy(read.recording->header.settings);
        if (m_settingsCopy.empty()) {
            std::fprintf(stderr, "brimvale: cannot replay %s: no temporary file for its settings\n",
                         options.replay.c_str());
            return false;
        }
        m_player.emplace(std::move(*read.recording));
    }
    m_recordPath = options.record;
    // A run nobody asked to record is kept only when --record, --replay and --settings are all
    // absent. Failing to set that up is logged and Open still succeeds.
    if (m_recordPath.empty() && options.replay.empty() && options.settingsPath.empty() &&
        !settingsPath.empty()) {
        const std::string folder =
            (std::filesystem::path(settingsPath).parent_path() / "replays").string();
        m_recordPath = Engine::Replay::RotateRecordings(folder, kKeptRuns);
        m_kept = true;
        if (m_recordPath.empty()) {
            Engine::Log::Error("Replays: cannot make " + folder + "; this run is not recorded");
        }
    }
    if (!m_recordPath.empty()) {
        // Read now, before the run can change the file, since the recording's header has to hold
        // the settings the run started with.
        m_settingsBefore = FileBytes(settingsPath);
        m_seed = options.seedGiven
                     ? options.seed
                     : static_cast<std::uint32_t>(
                           std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return true;
}

Options ReplaySession::RunOptions(Options options) const {
    if (m_player) {
        const Engine::Replay::Header& header = m_player->header();
        options.seed = header.seed;
        options.seedGiven = true;
        options.scene = header.scene;
        options.cutEvery = header.cutEvery;
        options.configUrl = header.configUrl;
        // Replaces even a path given with --settings, so what the run saves goes to the temporary
        // copy.
        options.settingsPath = m_settingsCopy;
    }
    if (!m_recordPath.empty()) {
        options.seed = m_seed;
        options.seedGiven = true;
    }
    return options;
}

// Returns null only when a recording asked for with --record cannot be opened.
std::unique_ptr<Engine::FrameClock> ReplaySession::Clock(std::unique_ptr<Engine::FrameClock> live,
                                                         const Options& runOptions,
                                                         const std::string& firstScene) {
    if (m_player) {
        // The loop owns its clock; the player stays here for the input source.
        struct Borrowed : Engine::FrameClock {
            // Holds a reference into m_player, so this session must outlive the clock it hands
            // out.
            explicit Borrowed(Engine::Replay::Player& player) : player(player) {}
            double Next() override { return player.Next(); }
            bool Finished() const override { return player.Finished(); }
            Engine::Replay::Player& player;
        };
        live = std::make_unique<Borrowed>(*m_player);
    }
    if (m_recordPath.empty()) {
        return live;
    }
    const Engine::Replay::Header header{.build = Engine::Replay::BuildVersion(),
                                        .seed = runOptions.seed,
                                        .scene = firstScene,
                                        .cutEvery = runOptions.cutEvery,
                                        .configUrl = runOptions.configUrl,
                                        .settings = m_player ? m_player->header().settings
                                                             : m_settingsBefore};
    std::string error;
    // The clock is moved into Open and is lost if that fails, which is why the fallback below
    // builds a new one. It need not restore a player's clock, as a kept run is never a replay.
    std::unique_ptr<Engine::Replay::Recorder> recorder = Engine::Replay::Recorder::Open(
        m_recordPath, header, std::move(live), error, m_kept ? kKeptRunBytes : -1);
    if (!recorder && m_kept) {
        Engine::Log::Error("Replays: " + error + "; this run is not recorded");
        return runOptions.fixedDt > 0.0 ? Engine::FrameClock::Fixed(runOptions.fixedDt)
                                        : Engine::FrameClock::Wall();
    }
    if (!recorder) {
        std::fprintf(stderr, "brimvale: cannot record: %s\n", error.c_str());
        return nullptr;
    }
    m_recorder = recorder.get();
    return recorder;
}

std::unique_ptr<Engine::InputSource> ReplaySession::ReplayInput(SDL_Window* window) {
    // Needs a recording loaded by Open, as m_player is not checked here. The lambda keeps a
    // pointer into it, so the session must stay alive and in place while the input is used.
    Engine::Replay::Player* player = &*m_player;
    return Engine::InputSource::FromFrames([player] { return player->Current(); }, window);
}

void ReplaySession::Attach(Engine::InputSource& input, Engine::Ads::AdNetwork& adverts) {
    if (m_player) {
        Engine::Replay::Player* player = &*m_player;
        adverts.ReplayResults([player] { return player->CurrentAdverts(); });
    }
    if (m_recorder != nullptr) {
        input.SetObserver([this](const Engine::InputFrame& frame) {
            // Tested again on each call: the observer stays registered after Close has cleared the
            // pointer.
            if (m_recorder != nullptr) {
                m_recorder->Observe(frame);
            }
        });
        adverts.RecordResults([this](const Engine::Ads::AdResult& result) {
            if (m_recorder != nullptr) {
                m_recorder->ObserveAdvert(result);
            }
        });
    }
}

bool ReplaySession::Close() {
    if (m_recorder == nullptr) {
        return true;
    }
    const bool written = m_recorder->Close();
    // Cleared whether or not writing worked, so the observers go quiet and a second Close returns
    // true.
    m_recorder = nullptr;
    // A failed kept recording is only logged and counts as success; one asked for with --record
    // makes Close return false.
    if (!written && m_kept) {
        Engine::Log::Error("Replays: cannot write " + m_recordPath);
        return true;
    }
    if (!written) {
        std::fprintf(stderr, "brimvale: cannot write the recording %s\n", m_recordPath.c_str());
    }
    return written;
}

} // namespace App
