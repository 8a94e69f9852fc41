/*
 * Keeps the pointer to the installed push service and implements the desktop provider, a recorder
 * driven by a small state machine. A valid BeginInit moves it from Idle to Initialising, where
 * settings are accepted, and EndInit makes it Ready. Calls out of that order are logged as errors
 * and change no state, yet still appear in the call record. Permission answers and simulated
 * openings are queued with Post and run when ReadInput drains the queue.
 */
#include "platform/push/push_service.h"

#include "platform/core/log.h"

#include <cctype>

namespace Engine::Push {

namespace {
PushService* s_installed = nullptr;

const char* YesNo(bool value) {
    return value ? "true" : "false";
}
} // namespace

const char* NameOf(InFocusDisplay display) {
    switch (display) {
    case InFocusDisplay::None:
        return "None";
    case InFocusDisplay::InAppAlert:
        return "InAppAlert";
    case InFocusDisplay::Notification:
        return "Notification";
    }
    return "Unknown";
}

PushService::~PushService() {
    // Destroying a service that was already replaced must leave its successor installed.
    if (s_installed == this) {
        s_installed = nullptr;
    }
}

void PushService::Post(std::function<void()> call) {
    m_posted.Post(std::move(call));
}

void PushService::ReadInput(double /*unscaledTime*/) {
    m_posted.Run();
}

PushService& Service() {
    if (s_installed != nullptr) {
        return *s_installed;
    }
    // Built on the first call without a service, so the error is logged once; never deleted, so
    // references to it stay valid until exit.
    static DesktopPushService* const standIn = [] {
        Log::Error("Push: no push service installed; set-up calls go unanswered");
        return new DesktopPushService();
    }();
    return *standIn;
}

PushService* SetService(PushService* service) {
    PushService* previous = s_installed;
    s_installed = service;
    return previous;
}

bool IsApplicationId(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Groups of 8-4-4-4-12 put the hyphens at 8, 8+1+4 = 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void DesktopPushService::BeginInit(const std::string& appId, const std::string& senderId) {
    m_calls.push_back("BeginInit " + appId + " sender=" + (senderId.empty() ? "<none>" : senderId));
    if (m_state != State::Idle) {
        Log::Error("Push: initialisation begun again; the first one stands");
        return;
    }
    // A refused identifier leaves the state Idle, so a later BeginInit with a valid one still
    // works.
    if (!IsApplicationId(appId)) {
        // Not echoed: a wrong setting may hold something that is not meant for the log.
        Log::Error("Push: the application identifier is not a GUID (8-4-4-4-12 lower-case hex)");
        return;
    }
    m_appId = appId;
    m_state = State::Initialising;
}

void DesktopPushService::SetNotificationOpenedHandler(OpenedHandler handler) {
    m_calls.push_back("SetNotificationOpenedHandler");
    m_opened = std::move(handler);
}

void DesktopPushService::SetInitSettings(const InitSettings& settings) {
    m_calls.push_back(std::string("SetInitSettings autoPrompt=") + YesNo(settings.autoPrompt) +
                      " inAppLaunchUrl=" + YesNo(settings.inAppLaunchUrl));
    if (m_state != State::Initialising) {
        Log::Error("Push: settings given outside an initialisation");
        return;
    }
    m_settings = settings;
}

void DesktopPushService::EndInit() {
    m_calls.push_back("EndInit");
    if (m_state != State::Initialising) {
        Log::Error("Push: initialisation ended without a valid begin");
        return;
    }
    m_state = State::Ready;
}

void DesktopPushService::SetInFocusDisplay(InFocusDisplay display) {
    m_calls.push_back(std::string("SetInFocusDisplay ") + NameOf(display));
    m_display = display;
}

void DesktopPushService::PromptForPushNotifications(PermissionHandler answer) {
    m_calls.push_back("PromptForPushNotifications");
    // The answer is fixed at the request: SetPermissionAnswer called afterwards does not alter one
    // already queued.
    bool accepted = m_answer;
    if (m_state != State::Ready) {
        Log::Error("Push: permission asked before the initialisation ended");
        accepted = false;
    }
    if (answer) {
        Post([answer = std::move(answer), accepted] { answer(accepted); });
    }
}

void DesktopPushService::SimulateNotificationOpened(OpenedResult result) {
    Post([this, result = std::move(result)] {
        // The handler is looked up when the call runs, so one set after the simulation but before
        // that frame still receives it; with none, the opening is dropped.
        if (m_opened) {
            m_opened(result);
        }
    });
}

} // namespace Engine::Push
