#pragma once
// --record and --replay for one run. A replay takes the run's seed, first scene, settings,
// frame lengths and input from the recording; a recording writes them as the run goes. Both
// are a clock and an input source to the loop; nothing else in the run knows of them.

#include "app/options.h"
#include "platform/ads/ad_network.h"
#include "platform/input/input_source.h"
#include "platform/replay/player.h"
#include "platform/replay/recorder.h"

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace App {

class ReplaySession {
public:
    ReplaySession() = default;
    // Removes a replay's copy of the recorded settings.
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // Reads --replay's recording, or takes what --record must keep before the run changes it.
    // A player's own run (no --record, --replay nor --settings) is recorded to the per-user
    // folder's "replays", where the last three are kept. False, with the reason on stderr, when
    // the recording is refused (exit 2).
    bool Open(const Options& options, const std::string& settingsPath);
    // The options the run goes by: a replay's come from the recording, and a recorded run
    // without --seed gets one it can write down.
    Options RunOptions(Options options) const;

    bool Replaying() const { return m_player.has_value(); }
    // The run's clock: the recorded lengths, or `live` (written down when recording). Null,
    // with the reason on stderr, when the recording cannot be written.
    std::unique_ptr<Engine::FrameClock> Clock(std::unique_ptr<Engine::FrameClock> live,
                                              const Options& runOptions,
                                              const std::string& firstScene);
    // A replay's input source.
    std::unique_ptr<Engine::InputSource> ReplayInput(SDL_Window* window);
    // A recording sees every frame `input` publishes and every result of `adverts`; a replay
    // gives the game the recorded results in place of the network's.
    void Attach(Engine::InputSource& input, Engine::Ads::AdNetwork& adverts);
    // Ends the recording; false, with the reason on stderr, when it could not be written.
    bool Close();

private:
    std::optional<Engine::Replay::Player> m_player;
    std::string m_settingsCopy; // a replay's settings store
    std::string m_recordPath;
    bool m_kept = false; // the game's own recording: a failure to write it stops nothing
    std::optional<std::string> m_settingsBefore;
    std::uint32_t m_seed = 0;
    Engine::Replay::Recorder* m_recorder = nullptr; // owned by the run as its clock
};

} // namespace App
