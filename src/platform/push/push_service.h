#pragma once
// The push-notification SDK as the game sees it: an initialisation begun with the application
// identifier, handlers and settings handed over, then ended; the display mode of notifications
// that arrive while the game is in front; and the request for the user's permission.
//
// Answers and opened notifications reach their handlers on the main thread, from the frame loop
// (the service's ReadInput), never inside the call that asked.

#include "platform/core/main_thread_queue.h"
#include "platform/core/system.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine::Push {

// What the SDK reports about a notification the user opened.
struct OpenedResult {
    std::string notificationId;
    std::string title;
    std::string body;
    std::string launchUrl;
    std::string actionId; // the button pressed, empty for the notification itself
};

struct InitSettings {
    bool autoPrompt = true;     // the SDK asks for permission by itself at start-up
    bool inAppLaunchUrl = true; // links in notifications open inside the app
};

enum class InFocusDisplay { None, InAppAlert, Notification };
const char* NameOf(InFocusDisplay display);

class PushService : public System {
public:
    using OpenedHandler = std::function<void(const OpenedResult&)>;
    using PermissionHandler = std::function<void(bool accepted)>;

    ~PushService() override;

    // `senderId` empty: none given.
    virtual void BeginInit(const std::string& appId, const std::string& senderId = "") = 0;
    virtual void SetNotificationOpenedHandler(OpenedHandler handler) = 0;
    virtual void SetInitSettings(const InitSettings& settings) = 0;
    virtual void EndInit() = 0;
    virtual void SetInFocusDisplay(InFocusDisplay display) = 0;
    virtual void PromptForPushNotifications(PermissionHandler answer) = 0;

    // Hands a call to the main thread: it runs in the next ReadInput. Safe from any thread.
    void Post(std::function<void()> call);
    void ReadInput(double unscaledTime) final;

private:
    MainThreadQueue m_posted;
};

// The installed service. Without one, a desktop provider that is never ticked stands in (one
// error is logged): set-up calls are taken, answers never come.
PushService& Service();
// Installs `service` (not owned; nullptr uninstalls). Returns the one it replaced.
PushService* SetService(PushService* service);

// True for a GUID written as 36 characters: lower-case hexadecimal in groups of 8-4-4-4-12.
bool IsApplicationId(const std::string& text);

// The desktop provider: there is no push service on desktop, so it records the set-up, checks
// that it comes in a sensible order with a well-formed identifier (errors are logged, never
// fatal), and answers the permission request with the answer it was given (granted at first:
// desktop needs no permission to show nothing).
class DesktopPushService : public PushService {
public:
    void BeginInit(const std::string& appId, const std::string& senderId = "") override;
    void SetNotificationOpenedHandler(OpenedHandler handler) override;
    void SetInitSettings(const InitSettings& settings) override;
    void EndInit() override;
    void SetInFocusDisplay(InFocusDisplay display) override;
    void PromptForPushNotifications(PermissionHandler answer) override;

    // The calls in order, as "BeginInit <id> sender=<none>", "SetNotificationOpenedHandler",
    // "SetInitSettings autoPrompt=false inAppLaunchUrl=false", "EndInit",
    // "SetInFocusDisplay Notification", "PromptForPushNotifications".
    const std::vector<std::string>& Calls() const { return m_calls; }
    bool IsInitialised() const { return m_state == State::Ready; }
    const std::string& AppId() const { return m_appId; }
    const InitSettings& Settings() const { return m_settings; }
    InFocusDisplay Display() const { return m_display; }

    // What the user answers to the next requests.
    void SetPermissionAnswer(bool accepted) { m_answer = accepted; }
    // As if the user opened a notification: the opened handler runs in the next frame.
    void SimulateNotificationOpened(OpenedResult result);

private:
    enum class State { Idle, Initialising, Ready };

    std::vector<std::string> m_calls;
    State m_state = State::Idle;
    std::string m_appId;
    InitSettings m_settings;
    InFocusDisplay m_display = InFocusDisplay::InAppAlert;
    OpenedHandler m_opened;
    bool m_answer = true;
};

} // namespace Engine::Push
