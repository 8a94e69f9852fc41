#pragma once
// Sets up push notifications once, before its first frame, and asks the user for permission to
// show them (every time it starts; what the service shows when already answered is its own
// business). The outcome is neither checked nor reported.

#include "platform/core/behaviour.h"

namespace Engine::Push {
struct OpenedResult;
}

class NotificationForPushService : public Engine::Behaviour {
public:
    void Start() override;

private:
    static void PushServiceHandleNotificationOpened(const Engine::Push::OpenedResult& result);
    void PushServicePromptForPushNotificationsReponse(bool accepted);
};

// Analytics placeholder of the scenes: no fields, and both hooks do nothing.
class GAManager : public Engine::Behaviour {
public:
    void Start() override {}
    void Update() override {}
};
