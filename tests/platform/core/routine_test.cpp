/*
 * Checks when routines and delayed calls run relative to Update, and what ends them. The fixture
 * builds one behaviour whose routines and methods append to a journal or raise a counter; each
 * test starts some of them, steps frames of 0.02 s and reads the result. The waits fall between
 * two frame times, so rounding in the summed clock can't shift the frame in which they end.
 */
#include "fixture/engine_fixture.h"
#include "platform/core/probe.h"

#include <gtest/gtest.h>

namespace {

using Testing::Journal;

class Runner : public Engine::Behaviour {
public:
    explicit Runner(Journal& journal) : journal(journal) {
        // Calls by string find their target through these registrations; the name "Missing" used
        // below has none and ends in a logged error.
        RegisterRoutine("Count", &Runner::Count);
        RegisterMethod("Ping", &Runner::Ping);
    }
    Engine::Routine Steps() {
        journal.push_back("step 1");
        co_await Engine::NextFrame();
        journal.push_back("step 2");
        co_await Engine::WaitForSeconds(0.49f);
        journal.push_back("step 3");
        co_await Engine::EndOfFrame();
        journal.push_back("step 4");
    }
    Engine::Routine Count() {
        for (;;) {
            ++count;
            co_await Engine::NextFrame();
        }
    }
    // The condition owns what it reads, as a web request's does.
    Engine::Routine WaitForFlag(std::shared_ptr<bool> flag) {
        // The condition is a named local, so it lives in the routine's own frame for as long as
        // the wait lasts, and its lambda holds a counted copy of the flag.
        Engine::WaitUntil raised([flag] { return *flag; });
        co_await raised;
        journal.push_back("flag seen");
    }
    void Ping() { journal.push_back("ping"); }
    void Update() override { journal.push_back("update"); }

    Journal& journal;
    int count = 0;
};

class RoutineTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        LoadScene(
            [this] { runner = &Engine::GameObject::Create("r").AddComponent<Runner>(journal); });
        // One frame passes before the journal is cleared, so tests start with the entries of
        // loading and the first update gone.
        Frames(1);
        journal.clear();
    }
    Journal journal;
    Runner* runner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCallThenWaitsResumeInFrameOrder) {
    runner->StartRoutine(runner->Steps());
    EXPECT_EQ(journal, (Journal{"step 1"}));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"step 1", "update", "step 2"}));
    journal.clear();
    // The wait began in the frame that wrote "step 2": 24 frames make 0.48 s, short of 0.49.
    Frames(24); // 0.48 s
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "step 3"), 0);
    Frames(1); // 0.50 s: resumes after the update, then again at the end of the same frame
    EXPECT_EQ(journal.back(), "step 4");
    // The last three entries are "update", "step 3", "step 4".
    EXPECT_EQ(journal[journal.size() - 3], "update");
}

TEST_F(RoutineTest, SecondsWaitForScaledTimeAndTimeScaleZeroHoldsThem) {
    Engine::Time::SetTimeScale(0.0f);
    runner->StartRoutine(runner->Steps());
    Frames(100); // two seconds of real time, none of game time
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "step 2"), 1); // frames still pass
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "step 3"), 0);
    Engine::Time::SetTimeScale(1.0f);
    // 26 frames give 0.52 s of game time, enough for the 0.49 s wait that had not advanced at all.
    Frames(26);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "step 4"), 1);
}

TEST_F(RoutineTest, RoutinesStopByHandleByNameAndWithTheirObject) {
    const Engine::RoutineHandle counting = runner->StartRoutine(runner->Count());
    runner->StartRoutine("Count");
    Frames(2);
    // Each start runs the first step at once, giving 2; two frames with two routines add 4.
    EXPECT_EQ(runner->count, 6);
    runner->StopRoutine(counting);
    EXPECT_FALSE(runner->IsRoutineRunning(counting));
    Frames(1);
    EXPECT_EQ(runner->count, 7);
    runner->StopRoutine("Count");
    Frames(1);
    EXPECT_EQ(runner->count, 7);

    runner->StartRoutine("Count");
    runner->gameObject().SetActive(false); // deactivation ends routines too
    runner->gameObject().SetActive(true);
    Frames(1);
    // The start itself raised 7 to 8. Reactivating the object does not bring the routine back, so
    // the frame adds nothing.
    EXPECT_EQ(runner->count, 8);
    runner->StartRoutine("Count");
    Engine::Destroy(runner->gameObject());
    Frames(2);
    EXPECT_EQ(runner->count, 9);
    EXPECT_FALSE(runner->StartRoutine("Count")); // a destroyed owner starts nothing
}

TEST_F(RoutineTest, ConditionHoldingItsOwnDataResumesOnceTrue) {
    auto flag = std::make_shared<bool>(false);
    runner->StartRoutine(runner->WaitForFlag(flag));
    Frames(3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "flag seen"), 0);
    *flag = true;
    Frames(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "flag seen"), 1);
    EXPECT_EQ(flag.use_count(), 1); // the routine let go of it
    // Already true: no wait at all.
    runner->StartRoutine(runner->WaitForFlag(flag));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "flag seen"), 2);
}

TEST_F(RoutineTest, DelayedCallsByNameRunOnceOrRepeatAndCancel) {
    runner->Invoke("Ping", 0.09f);
    EXPECT_TRUE(runner->IsInvoking("Ping"));
    // Four frames reach 0.08 s, before the 0.09 s delay is over; the fifth reaches 0.10 s.
    Frames(4);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ping"), 0);
    Frames(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ping"), 1);
    EXPECT_FALSE(runner->IsInvoking("Ping"));

    journal.clear();
    runner->InvokeRepeating("Ping", 0.0f, 0.099f);
    Frames(24); // due at 0.02, 0.119, 0.218, 0.317, 0.416: the frames of 0.04 ... 0.42
    // A sixth call would be due at 0.515, after these frames end.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ping"), 5);
    runner->CancelInvoke("Ping");
    Frames(25);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ping"), 5);

    runner->Invoke("Missing", 0.0f);
    Frames(1);
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error, "No method named Missing"));
}

} // namespace
