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
        EXPECT_LT(read.recording->frames.size(), 5000u);
    }
    fs::remove_all(folder.parent_path());
}

} // namespace
