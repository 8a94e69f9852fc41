#include "platform/ads/test_ad_network.h"
#include "platform/core/log.h"
#include "platform/input/input_source.h"
#include "platform/replay/player.h"
#include "platform/replay/recorder.h"
#include "platform/replay/rotation.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace Engine;
using namespace Engine::Replay;

class ScriptedClock : public FrameClock {
public:
    explicit ScriptedClock(std::deque<double> lengths) : m_lengths(std::move(lengths)) {}
    double Next() override {
        const double length = m_lengths.front();
        m_lengths.pop_front();
        return length;
    }

private:
    std::deque<double> m_lengths;
};

std::string TempPath() {
    return ::testing::TempDir() + "record_and_play_" + std::to_string(getpid()) + ".replay";
}

// What the game saw in one frame, as one comparable line.
std::string Seen() {
    std::string text = std::to_string(Screen::width()) + "x" + std::to_string(Screen::height());
    for (const Touch& touch : Input::touches()) {
        char line[96];
        std::snprintf(line, sizeof line, " %d:%s:%a,%a", touch.fingerId, PhaseName(touch.phase),
                      touch.position.x, touch.position.y);
        text += line;
    }
    return text + (Input::GetKeyDown(Key::Space) ? " space" : "");
}

// A recorded run's lengths and input come back from the file frame for frame, including the
// screen size, and the player runs out where the recording ended.
TEST(RecordAndPlay, PlaysBackTheRecordedLengthsAndInput) {
    const std::string path = TempPath();
    const std::deque<double> lengths = {0.016, 0.0331, 1e-9, 0.25};
    Header header;
    header.build = BuildVersion();
    header.scene = "Menu";
    std::string error;
    std::unique_ptr<Recorder> recorder =
        Recorder::Open(path, header, std::make_unique<ScriptedClock>(lengths), error);
    ASSERT_TRUE(recorder) << error;
    std::unique_ptr<InputSource> live = InputSource::Silent();
    live->SetObserver([&](const InputFrame& frame) { recorder->Observe(frame); });

    std::vector<std::string> recorded;
    Screen::SetSize(540, 960);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(recorder->Next(), lengths[frame]);
        if (frame == 1) {
            live->Tracker().Down(0, {10.1f, 20.7f});
        } else if (frame == 2) {
            live->Tracker().Move(0, {11.3f, 19.9f});
            Screen::SetSize(960, 540);
        } else if (frame == 3) {
            live->Tracker().Up(0, {11.3f, 19.9f});
        }
        live->ReadFrame(0.0);
        recorded.push_back(Seen());
    }
    ASSERT_TRUE(recorder->Close());
    EXPECT_EQ(recorded[1], "540x960 0:began:0x1.433334p+3,0x1.4b3334p+4");

    Screen::SetSize(100, 100);
    ReadResult read = ReadFile(path, BuildVersion());
    ASSERT_TRUE(read.recording) << read.error;
    Player player(std::move(*read.recording));
    std::unique_ptr<InputSource> replay =
        InputSource::FromFrames([&player] { return player.Current(); });
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_FALSE(player.Finished());
        EXPECT_EQ(player.Next(), lengths[frame]);
        replay->Tracker().Down(5, {1.0f, 1.0f}); // live input does not reach a replay
        replay->ReadFrame(0.0);
        EXPECT_EQ(Seen(), recorded[frame]) << "frame " << frame;
    }
    EXPECT_TRUE(player.Finished());
    EXPECT_FALSE(replay->QuitRequested());
    std::remove(path.c_str());
}

TEST(RecordAndPlay, ARecordedQuitQuitsTheReplay) {
    Recording recording;
    recording.frames = {{0.02, {{}, {}, 540, 960, false}}, {0.02, {{}, {}, 540, 960, true}}};
    Player player(recording);
    std::unique_ptr<InputSource> replay =
        InputSource::FromFrames([&player] { return player.Current(); });
    player.Next();
    replay->ReadFrame(0.0);
    EXPECT_FALSE(replay->QuitRequested());
    player.Next();
    replay->ReadFrame(0.0);
    EXPECT_TRUE(replay->QuitRequested());
}

// Stands in for the ad manager: a rewarded advert shown as soon as it says it is loaded, and an
// interstitial it lets go of while it loads (as the manager replaces one); what it saw, frame by
// frame.
struct AdvertGame {
    std::shared_ptr<Ads::RewardedAd> rewarded;
    std::vector<std::string> seen;
    int frame = 0;
    bool shown = false;

    void Start(Ads::AdNetwork& network) {
        rewarded = network.CreateRewarded("r1");
        std::shared_ptr<Ads::InterstitialAd> interstitial = network.CreateInterstitial("i1");
        auto saw = [this](const std::string& what) {
            seen.push_back(std::to_string(frame) + " " + what);
        };
        rewarded->OnAdLoaded.Add([saw](Ads::RewardedAd&, const Ads::EventArgs&) { saw("loaded"); });
        rewarded->OnAdOpening.Add(
            [saw](Ads::RewardedAd&, const Ads::EventArgs&) { saw("opening"); });
        rewarded->OnUserEarnedReward.Add(
            [saw](Ads::RewardedAd&, const Ads::Reward& reward) { saw("reward " + reward.type); });
        rewarded->OnAdClosed.Add([saw](Ads::RewardedAd&, const Ads::EventArgs&) { saw("closed"); });
        interstitial->OnAdFailedToLoad.Add(
            [saw](Ads::InterstitialAd&, const Ads::AdErrorEventArgs& args) {
                saw("interstitial failed: " + args.error.message);
            });
        rewarded->LoadAd({});
        interstitial->LoadAd({});
    }
    void Update() {
        if (!shown && rewarded->IsLoaded()) {
            shown = true;
            seen.push_back(std::to_string(frame) + " show");
            rewarded->Show();
        }
        ++frame;
    }
};

// The adverts' results reach the file as they arrive, and a replay gives the game those instead
// of its network's: a network with other timings and fills plays the recorded run the same.
TEST(RecordAndPlay, AReplayGetsTheRecordedAdvertResultsNotTheNetworks) {
    const std::string path = TempPath();
    constexpr int kFrames = 16;
    constexpr double kLength = 0.05;
    constexpr int kCloseAt = 12; // the player's tap on the advert's close button
    Header header;
    header.build = BuildVersion();
    header.scene = "skins";
    std::string error;
    std::unique_ptr<Recorder> recorder = Recorder::Open(
        path, header, std::make_unique<ScriptedClock>(std::deque<double>(kFrames, kLength)), error);
    ASSERT_TRUE(recorder) << error;
    std::unique_ptr<InputSource> live = InputSource::Silent();
    live->SetObserver([&](const InputFrame& frame) { recorder->Observe(frame); });
    Ads::TestAdNetwork network({.loadSeconds = 0.1, .rewardSeconds = 0.3});
    network.QueueLoadResult(Ads::AdKind::Interstitial, false, "No fill here");
    network.RecordResults([&](const Ads::AdResult& result) { recorder->ObserveAdvert(result); });
    AdvertGame recorded;
    recorded.Start(network);
    for (int frame = 0; frame < kFrames; ++frame) {
        recorder->Next();
        live->ReadFrame(0.0);
        if (frame == kCloseAt) {
            network.CloseFullScreen();
        }
        network.ReadInput(frame * kLength);
        recorded.Update();
    }
    ASSERT_TRUE(recorder->Close());
    network.RecordResults(nullptr);
    EXPECT_EQ(recorded.seen,
              (std::vector<std::string>{"2 loaded", "2 interstitial failed: No fill here", "2 show",
                                        "3 opening", "8 reward reward", "12 closed"}));

    ReadResult read = ReadFile(path, BuildVersion());
    ASSERT_TRUE(read.recording) << read.error;
    Player player(std::move(*read.recording));
    std::unique_ptr<InputSource> replay =
        InputSource::FromFrames([&player] { return player.Current(); });
    // Fills that all succeed at once (and let go of the interstitial then), and a reward that
    // would take far longer.
    Ads::TestAdNetwork other({.loadSeconds = 0.0, .rewardSeconds = 60.0});
    other.ReplayResults([&player] { return player.CurrentAdverts(); });
    AdvertGame replayed;
    replayed.Start(other);
    for (int frame = 0; frame < kFrames; ++frame) {
        player.Next();
        replay->ReadFrame(0.0);
        if (frame == kCloseAt) {
            other.CloseFullScreen();
        }
        other.ReadInput(frame * kLength);
        replayed.Update();
    }
    EXPECT_EQ(replayed.seen, recorded.seen);
    std::remove(path.c_str());
}

// A replay that has left its recording (the game made other adverts) drops what it cannot
// deliver and says so once, and asks the network where no answer was recorded.
TEST(RecordAndPlay, ResultsForAnAdvertTheReplayNeverMadeAreDropped) {
    using What = Ads::AdResult::What;
    Recording recording;
    recording.frames = {{0.02, {{}, {}, 540, 960, false}, {}},
                        {0.02, {{}, {}, 540, 960, false}, {}}};
    recording.frames[0].adverts = {
        {.advert = 9, .kind = Ads::AdKind::Rewarded, .what = What::Loaded},
        {.advert = 1, .kind = Ads::AdKind::Interstitial, .what = What::Loaded}};
    Player player(recording);
    Ads::TestAdNetwork network({.loadSeconds = 0.0});
    network.ReplayResults([&player] { return player.CurrentAdverts(); });
    std::shared_ptr<Ads::RewardedAd> advert = network.CreateRewarded("r1");
    int loaded = 0;
    advert->OnAdLoaded.Add([&](Ads::RewardedAd&, const Ads::EventArgs&) { ++loaded; });
    advert->LoadAd({});
    Log::Capture log;
    for (int frame = 0; frame < 2; ++frame) {
        player.Next();
        network.ReadInput(frame * 0.02);
    }
    EXPECT_EQ(loaded, 0);            // advert 1 is a rewarded one here, 9 was never made
    EXPECT_TRUE(advert->IsLoaded()); // the network's own answer: none was recorded
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains(Log::Level::Error, "Ads: the recording's advert 9 is not there; the "
                                                "replay has left the recorded run"));
}

// Five runs in a row: the newest three are kept, newest first, and each stays within its bound
// as a whole recording of the run's start.
TEST(RecordAndPlay, KeepsTheLastThreeRunsEachWithinItsBound) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("kept_runs_" + std::to_string(getpid())) / "replays";
    fs::remove_all(folder.parent_path());
    constexpr std::int64_t kBound = 4096;
    for (std::uint32_t run = 1; run <= 5; ++run) {
        const std::string path = RotateRecordings(folder.string(), 3);
        ASSERT_EQ(path, (folder / "last.replay").string());
        Header header;
        header.build = BuildVersion();
        header.seed = run;
        header.scene = "Menu";
        std::string error;
        std::unique_ptr<Recorder> recorder = Recorder::Open(
            path, header, std::make_unique<ScriptedClock>(std::deque<double>(5000, 0.02)), error,
            kBound);
        ASSERT_TRUE(recorder) << error;
        for (int frame = 0; frame < 5000; ++frame) {
            recorder->Next();
            recorder->Observe({{{0, {100.0f + frame, 200.0f}, TouchPhase::Moved}}, {}, 540, 960});
            if (frame % 7 == 0) { // the adverts' results count against the bound too
                recorder->ObserveAdvert({.advert = frame + 1,
                                         .kind = Ads::AdKind::Interstitial,
                                         .what = Ads::AdResult::What::FailedToLoad,
                                         .error = {3, "No fill for this test advert"}});
            }
        }
        ASSERT_TRUE(recorder->Close());
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        kept.push_back(entry.path().filename().string());
        EXPECT_LE(static_cast<std::int64_t>(entry.file_size()), kBound) << kept.back();
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"last-1.replay", "last-2.replay", "last.replay"}));
    const std::uint32_t seeds[] = {5, 4, 3};
    const char* names[] = {"last.replay", "last-1.replay", "last-2.replay"};
    for (int age = 0; age < 3; ++age) {
        const ReadResult read = ReadFile((folder / names[age]).string(), BuildVersion());
        ASSERT_TRUE(read.recording) << names[age] << ": " << read.error;
        EXPECT_EQ(read.recording->header.seed, seeds[age]);
        EXPECT_GT(read.recording->frames.size(), 10u);
        EXPECT_FALSE(read.recording->frames.front().adverts.empty());
        EXPECT_LT(read.recording->frames.size(), 5000u);
    }
    fs::remove_all(folder.parent_path());
}

} // namespace
