/*
 * Checks that the component sets up the push service once, in a fixed order, on its first frame.
 * The desktop service records its calls as text, and the test compares that list.
 */
#include "ads/notification_for_push_service.h"
#include "fixture/engine_fixture.h"
#include "front_end/global_variables.h"
#include "platform/push/push_service.h"

namespace {

class NotificationForPushServiceTest : public Testing::EngineTest {
protected:
    // The service needs both steps: the runtime drives it as a system, and the component finds it
    // as the current service.
    NotificationForPushServiceTest() {
        runtime.AddSystem(push);
        previous = Engine::Push::SetService(&push);
    }
    // `push` is a member here and is destroyed before the base class's runtime, so it must be
    // withdrawn from both places first.
    ~NotificationForPushServiceTest() override {
        Engine::Push::SetService(previous);
        runtime.RemoveSystem(push);
    }

    Engine::Push::DesktopPushService push;
    Engine::Push::PushService* previous = nullptr;
};

TEST_F(NotificationForPushServiceTest, SixSetUpStepsBeforeTheFirstFrameThenNothing) {
    LoadScene(
        [] { Engine::GameObject::Create("Push").AddComponent<NotificationForPushService>(); });
    EXPECT_TRUE(push.Calls().empty()); // before its first frame, not when created
    Frames(1);
    const std::vector<std::string> steps = {
        "BeginInit " + GlobalVariables::pushServiceID + " sender=<none>",
        "SetNotificationOpenedHandler",
        "SetInitSettings autoPrompt=false inAppLaunchUrl=false",
        "EndInit",
        "SetInFocusDisplay Notification",
        "PromptForPushNotifications",
    };
    EXPECT_EQ(push.Calls(), steps);
    EXPECT_TRUE(push.IsInitialised());
    // Neither an opened notification nor further frames may add calls to the list.
    push.SimulateNotificationOpened({"n-1", "t", "b", "", ""});
    Frames(10);
    EXPECT_EQ(push.Calls(), steps);
    EXPECT_FALSE(log.Contains(Engine::Log::Level::Error, "Push: the application identifier is "
                                                         "not a GUID (8-4-4-4-12 lower-case hex)"));
}

} // namespace
