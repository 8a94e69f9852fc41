#pragma once
// The game's external addresses and the one-shot click flags that carry a choice across an
// interstitial advert to the screen after it.

#include <cstddef>
#include <string>
#include <string_view>

// An address read on first use, so the app can set an override (--config-url) before anything
// reads it. Reads like a const std::string.
class LazyAddress {
public:
    using Reader = const std::string& (*)();
    constexpr explicit LazyAddress(Reader reader) : m_reader(reader) {}

    const std::string& str() const { return m_reader(); }
    operator const std::string&() const { return m_reader(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t find(std::string_view part, std::size_t from = 0) const {
        return str().find(part, from);
    }
    std::size_t rfind(std::string_view part, std::size_t from = std::string::npos) const {
        return str().rfind(part, from);
    }
    friend bool operator==(const LazyAddress& address, std::string_view text) {
        return address.str() == text;
    }

private:
    Reader m_reader;
};

struct GlobalVariables {
    GlobalVariables() = delete;

    // Build settings of the product, read once from assets/config/build_settings.json.
    // apiURL is the remote advert configuration (GET, JSON); it is fixed on first read.
    static const LazyAddress apiURL;
    static const std::string policyUrl;     // privacy policy and terms, opened in the browser
    static const std::string pushServiceID; // push service application GUID, 8-4-4-4-12 hex
    // Set by one button each, cleared by the advert continuation; not persisted.
    static bool isBackButtonClicked;
    static bool isSettingButtonClicked;
    static bool isRestartButtonClicked;
    static const std::string appURL; // the game's own store page

    // Replaces the build setting's apiURL for this run (the app's --config-url). Only before
    // apiURL is first read, and only once: a later call, or an empty address, changes nothing
    // and logs an error. True when taken.
    static bool SetApiUrlOverride(const std::string& url);
};

// The four keys the game keeps in the settings store.
namespace SettingsKeys {
inline constexpr const char* Level = "Level";         // int: levels won so far
inline constexpr const char* PlayerCar = "PlayerCar"; // int: index of the chosen car
inline constexpr const char* Sound = "Sound";         // "true" or "false"; default "true"
inline constexpr const char* Music = "Music";         // "true" or "false"; default "true"
} // namespace SettingsKeys
