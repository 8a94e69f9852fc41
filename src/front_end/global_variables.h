#pragma once
// The game's external addresses and the one-shot click flags that carry a choice across an
// interstitial advert to the screen after it.

#include <string>

struct GlobalVariables {
    GlobalVariables() = delete;

    // Build settings of the product, read once on first use from assets/config/build_settings.json.
    static const std::string apiURL;        // the remote advert configuration (GET, JSON)
    static const std::string policyUrl;     // privacy policy and terms, opened in the browser
    static const std::string pushServiceID; // push service application GUID, 8-4-4-4-12 hex
    // Set by one button each, cleared by the advert continuation; not persisted.
    static bool isBackButtonClicked;
    static bool isSettingButtonClicked;
    static bool isRestartButtonClicked;
    static const std::string appURL; // the game's own store page
};

// The four keys the game keeps in the settings store.
namespace SettingsKeys {
inline constexpr const char* Level = "Level";         // int: levels won so far
inline constexpr const char* PlayerCar = "PlayerCar"; // int: index of the chosen car
inline constexpr const char* Sound = "Sound";         // "true" or "false"; default "true"
inline constexpr const char* Music = "Music";         // "true" or "false"; default "true"
} // namespace SettingsKeys
