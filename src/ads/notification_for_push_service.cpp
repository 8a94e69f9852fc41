#include "ads/notification_for_push_service.h"

#include "front_end/global_variables.h"
#include "platform/core/ref.h"
#include "platform/push/push_service.h"

void NotificationForPushService::Start() {
    Engine::Push::PushService& push = Engine::Push::Service();
    push.BeginInit(GlobalVariables::pushServiceID);
    push.SetNotificationOpenedHandler(
        &NotificationForPushService::PushServiceHandleNotificationOpened);
    Engine::Push::InitSettings settings;
    settings.autoPrompt = false;     // the game asks itself, just below
    settings.inAppLaunchUrl = false; // links open outside the game
    push.SetInitSettings(settings);
    push.EndInit();
    push.SetInFocusDisplay(Engine::Push::InFocusDisplay::Notification);
    // The answer comes in a later frame; this behaviour may be gone by then.
    push.PromptForPushNotifications(
        [self = Engine::Ref<NotificationForPushService>(this)](bool accepted) {
            if (self) {
                self->PushServicePromptForPushNotificationsReponse(accepted);
            }
        });
}

void NotificationForPushService::PushServiceHandleNotificationOpened(
    const Engine::Push::OpenedResult& /*result*/) {}

void NotificationForPushService::PushServicePromptForPushNotificationsReponse(bool /*accepted*/) {}
