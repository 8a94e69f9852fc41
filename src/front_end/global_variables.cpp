/*
 * Supplies the game's addresses and holds its click flags. Read loads the settings file once, over
 * built-in defaults, and the other addresses are copied from it during static initialisation.
 * apiURL instead goes through ReadApiUrl on first use, which picks either the override or the
 * setting and then keeps it. SetApiUrlOverride therefore has to be called before that first use.
 */
#include "front_end/global_variables.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/run_statics.h"
#include "platform/net/http.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// Values the product ships with when its settings file is missing or unreadable.
struct BuildSettings {
    std::string apiURL; // empty: the advert configuration bundled in assets, so it works offline
    std::string policyUrl = "https://brimvale.example/privacy-policy";
    std::string pushServiceID = "3f6c2a9e-8b41-4d7a-9c5e-2b7f1e0d4a63";
    std::string appURL = "https://play.google.com/store/apps/details?id=com.brimvale.carchase";
};

// The local static runs the lambda on the first call only; later calls return the same object, so
// edits to the file during a run have no effect.
const BuildSettings& Read() {
    static const BuildSettings settings = [] {
        BuildSettings read;
        const std::string path = Engine::Assets::Path("config/build_settings.json");
        std::ifstream file(path);
        // With the last argument false, the parser throws nothing: a missing or malformed file
        // gives a discarded value, and the defaults stay.
        const nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
        if (!file || document.is_discarded() || !document.is_object()) {
            Engine::Log::Error("Build settings \"" + path + "\" cannot be read; using defaults");
        } else {
            auto take = [&](const char* key, std::string& into) {
                // A key that is missing or not a string leaves the default alone: "appURL": 5
                // keeps the built-in store address.
                if (auto it = document.find(key); it != document.end() && it->is_string()) {
                    into = it->get<std::string>();
                }
            };
            take("apiURL", read.apiURL);
            take("policyUrl", read.policyUrl);
            take("pushServiceID", read.pushServiceID);
            take("appURL", read.appURL);
        }
        // Runs after both branches, so an unreadable file, a missing key and an empty string all
        // lead to the bundled document.
        if (read.apiURL.empty()) {
            read.apiURL = Engine::FileUrl(Engine::Assets::Path("ads/ad_configuration.json"));
        }
        return read;
    }();
    return settings;
}

// Both flags go from false to true and are not cleared by the per-run reset below, so the chosen
// address holds for the whole process.
struct ApiUrlState {
    std::string override;
    bool overridden = false;
    bool read = false;
};

ApiUrlState& ApiState() {
    static ApiUrlState state;
    return state;
}

const std::string& ReadApiUrl() {
    static const std::string url = [] {
        ApiUrlState& state = ApiState();
        // Marks the address as in use, which makes SetApiUrlOverride refuse from here on; the
        // static above would not pick up a later override.
        state.read = true;
        return state.overridden ? state.override : Read().apiURL;
    }();
    return url;
}

} // namespace

// Constant-initialised: no read happens before main, so an override can still come first.
const LazyAddress GlobalVariables::apiURL(&ReadApiUrl);
// Unlike apiURL, this calls Read during static initialisation. Initialisers in other source files
// must not rely on these strings, as the order between files is unspecified.
const std::string GlobalVariables::policyUrl = Read().policyUrl;
const std::string GlobalVariables::pushServiceID = Read().pushServiceID;
bool GlobalVariables::isBackButtonClicked = false;
bool GlobalVariables::isSettingButtonClicked = false;
bool GlobalVariables::isRestartButtonClicked = false;
const std::string GlobalVariables::appURL = Read().appURL;

bool GlobalVariables::SetApiUrlOverride(const std::string& url) {
    ApiUrlState& state = ApiState();
    if (url.empty()) {
        Engine::Log::Error("GlobalVariables: an empty configuration address is ignored");
        return false;
    }
    if (state.read || state.overridden) {
        Engine::Log::Error("GlobalVariables: configuration address is already " +
                           std::string(state.read ? "in use" : "overridden") + "; \"" + url +
                           "\" is ignored");
        return false;
    }
    // Only stored here; ReadApiUrl picks it up on the first read.
    state.override = url;
    state.overridden = true;
    Engine::Log::Info("GlobalVariables: advert configuration from " + url);
    return true;
}

namespace {
// A new runtime starts with no button's flag set, as a new process does
// (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun = Engine::RunStatics::Register([] {
    GlobalVariables::isBackButtonClicked = false;
    GlobalVariables::isSettingButtonClicked = false;
    GlobalVariables::isRestartButtonClicked = false;
});
} // namespace
