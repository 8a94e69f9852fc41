/*
 * Checks the desktop push service: it keeps a list of the set-up calls made on it and hands its
 * answers to callbacks from the frame loop, not from inside the call. The fixture registers the
 * service with the runtime, so each test makes its calls, runs a frame and then looks at what
 * arrived. Permission is granted after BeginInit with a well-formed identifier and then EndInit;
 * otherwise the answer is false and an error is logged.
 */
#include "fixture/engine_fixture.h"
#include "platform/push/push_service.h"

namespace {

using namespace Engine::Push;

class DesktopPushTest : public Testing::EngineTest {
protected:
    DesktopPushTest() { runtime.AddSystem(push); }
    // The member is destroyed right after this body, while the runtime in the base class still
    // lives, so the runtime has to let go of it here.
    ~DesktopPushTest() override { runtime.RemoveSystem(push); }

    DesktopPushService push;
};

constexpr const char* kId = "3f6c2a9e-8b41-4d7a-9c5e-2b7f1e0d4a63";

TEST_F(DesktopPushTest, RecordsTheSetUpAndAnswersThePermissionInTheFrameLoop) {
    std::vector<bool> answers;
    push.BeginInit(kId);
    push.SetNotificationOpenedHandler([](const OpenedResult&) {});
    push.SetInitSettings({false, false});
    push.EndInit();
    push.SetInFocusDisplay(InFocusDisplay::Notification);
    push.PromptForPushNotifications([&answers](bool accepted) { answers.push_back(accepted); });
    EXPECT_TRUE(answers.empty()); // never inside the call
    Frames(1);
    EXPECT_EQ(answers, std::vector<bool>{true});

    // The whole list is compared, so an extra, missing or reordered call fails as well.
    EXPECT_EQ(push.Calls(), (std::vector<std::string>{
                                std::string("BeginInit ") + kId + " sender=<none>",
                                "SetNotificationOpenedHandler",
                                "SetInitSettings autoPrompt=false inAppLaunchUrl=false", "EndInit",
                                "SetInFocusDisplay Notification", "PromptForPushNotifications"}));
    EXPECT_TRUE(push.IsInitialised());
    EXPECT_EQ(push.AppId(), kId);
    EXPECT_FALSE(push.Settings().autoPrompt);
    EXPECT_FALSE(push.Settings().inAppLaunchUrl);
    EXPECT_EQ(push.Display(), InFocusDisplay::Notification);
    EXPECT_TRUE(log.Entries().empty());

    push.SetPermissionAnswer(false); // asked every start: the answer may differ
    push.PromptForPushNotifications([&answers](bool accepted) { answers.push_back(accepted); });
    Frames(1);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    std::vector<std::string> opened;
    push.SetNotificationOpenedHandler(
        [&opened](const OpenedResult& result) { opened.push_back(result.notificationId); });
    push.SimulateNotificationOpened({"n-1", "Title", "Body", "", ""});
    EXPECT_TRUE(opened.empty());
    Frames(1);
    EXPECT_EQ(opened, std::vector<std::string>{"n-1"});
}

TEST_F(DesktopPushTest, MalformedIdentifierOrOrderIsLoggedAndRefusesPermission) {
    struct Case {
        const char* name;
        std::string id;
        bool end;
    };
    const Case cases[] = {
        {"upper case", "3F6C2A9E-8B41-4D7A-9C5E-2B7F1E0D4A63", true},
        {"braces", "{3f6c2a9e-8b41-4d7a-9c5e-2b7f1e0d4a63}", true},
        {"short", "3f6c2a9e-8b41-4d7a-9c5e", true},
        {"empty", "", true},
        {"never ended", kId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopPushService fresh;
        runtime.AddSystem(fresh);
        // Without this the error of an earlier case would satisfy the log check of a later one.
        log.Clear();
        fresh.BeginInit(c.id);
        if (c.end) {
            fresh.EndInit();
        }
        std::vector<bool> answers;
        fresh.PromptForPushNotifications(
            [&answers](bool accepted) { answers.push_back(accepted); });
        Frames(1);
        EXPECT_FALSE(fresh.IsInitialised());
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                                 "Push: permission asked before the initialisation ended"));
        // The service is local to this round of the loop and must be taken out before it goes out
        // of scope.
        runtime.RemoveSystem(fresh);
    }
    EXPECT_TRUE(IsApplicationId(kId));
}

TEST_F(DesktopPushTest, InstalledServiceIsTheOneTheGameReaches) {
    // The installed service is global and outlives the test, while push does not, so the previous
    // one is kept and put back at the end.
    PushService* previous = SetService(&push);
    EXPECT_EQ(&Service(), &push);
    SetService(nullptr);
    PushService& standIn = Service();
    EXPECT_NE(&standIn, &push);
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "Push: no push service installed; set-up calls go unanswered"));
    standIn.BeginInit(kId); // taken without harm
    SetService(previous);
}

} // namespace
