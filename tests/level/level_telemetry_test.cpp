// The level's --stats figures follow the attempt: before the start, during the chase, after
// the decision.

#include "level/level_fixture.h"
#include "level/level_telemetry.h"

#include <gtest/gtest.h>

namespace Testing {
namespace {

using Brimvale::Core::GamePlay::LevelTelemetry;

class LevelTelemetryTest : public LevelTest {};

// The figures are refreshed as frames run, so each change is followed by a frame or more before it
// is read.
TEST_F(LevelTelemetryTest, FiguresFollowTheAttemptFromStartToDecision) {
    Engine::Settings().SetInt("Level", 2);
    Options options;
    // Runs at the end of the build, when the level manager already exists to be found.
    options.extra = [] {
        Engine::GameObject::Create("Telemetry").AddComponent<LevelTelemetry>().levelManager =
            Engine::FindObjectOfType<LevelManager>();
    };
    LoadLevel(options);
    Frames(1);
    // Two stored wins mean that the third level is being played.
    EXPECT_EQ(Engine::Stats::Get("level"), 3);
    EXPECT_EQ(Engine::Stats::Get("levels_won"), 2);
    EXPECT_EQ(Engine::Stats::Get("police_left"), 2);
    EXPECT_EQ(Engine::Stats::Get("level_seconds"), 0.0);
    // Snapshot returns text values with their quotes, so the expected string contains them too.
    EXPECT_EQ(Engine::Stats::Snapshot().at("outcome"), "\"none\"");

    start->Click();
    Seconds(1.0);
    // The clock starts at the click; the tolerance allows for a few frames of rounding.
    EXPECT_NEAR(Engine::Stats::Get("level_seconds"), 1.0, 0.05);
    Engine::Destroy(police[0]->gameObject());
    Frames(1);
    EXPECT_EQ(Engine::Stats::Get("police_left"), 1);
    // With the last police car gone, the next frame's win poll decides the level, raising the wins
    // from 2 to 3.
    Engine::Destroy(police[1]->gameObject());
    Frames(1);
    EXPECT_EQ(Engine::Stats::Snapshot().at("outcome"), "\"win\"");
    EXPECT_EQ(Engine::Stats::Get("level"), 3) << "the level played, not the next one";
    EXPECT_EQ(Engine::Stats::Get("levels_won"), 3);
    const double decided = Engine::Stats::Get("level_seconds");
    Seconds(1.0);
    EXPECT_EQ(Engine::Stats::Get("level_seconds"), decided) << "stops at the decision";
    // Index 2 is the arrest. The call changes the manager at once, but the figure keeps its old
    // value until the next frame.
    manager->WinLose(false, 2);
    EXPECT_EQ(Engine::Stats::Snapshot().at("outcome"), "\"win\"") << "until the frame's end";
    Frames(1);
    EXPECT_EQ(Engine::Stats::Snapshot().at("outcome"), "\"busted\"");
}

} // namespace
} // namespace Testing
