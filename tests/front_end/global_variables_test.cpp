/*
 * Checks the values the front end's globals start with and what settings reads give while nothing
 * is stored. Addresses are compared by scheme and the push service ID by its shape, so another
 * value of the same form still passes.
 */
#include "front_end/global_variables.h"
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(GlobalVariablesTest, AddressesAndFlagsStartAsTheProductShipsThem) {
    EXPECT_TRUE(std::regex_match(
        GlobalVariables::pushServiceID,
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // A search by rfind from position 0 can match only at the very start, so a result of 0 means
    // the text has this prefix.
    EXPECT_EQ(GlobalVariables::policyUrl.rfind("https://", 0), 0u);
    EXPECT_EQ(GlobalVariables::appURL.rfind("https://", 0), 0u);
    // Offline by default: the advert configuration comes from the bundled file.
    EXPECT_EQ(GlobalVariables::apiURL.rfind("file://", 0), 0u);
    EXPECT_NE(GlobalVariables::apiURL.find("ad_configuration.json"), std::string::npos);
    EXPECT_FALSE(GlobalVariables::isBackButtonClicked);
    EXPECT_FALSE(GlobalVariables::isSettingButtonClicked);
    EXPECT_FALSE(GlobalVariables::isRestartButtonClicked);
}

TEST(GlobalVariablesTest, FirstLaunchReadsTheDefaultsOfTheFourKeys) {
    auto store = Engine::SettingsStore::OpenInMemory();
    EXPECT_FALSE(store->HasKey(SettingsKeys::Level));
    // No default is passed here, so the missing key itself must read as 0.
    EXPECT_EQ(store->GetInt(SettingsKeys::PlayerCar), 0);
    EXPECT_EQ(store->GetString(SettingsKeys::Sound, "true"), "true");
    EXPECT_EQ(store->GetString(SettingsKeys::Music, "true"), "true");
    store->SetString(SettingsKeys::Sound, "True"); // anything but "true" is off
    EXPECT_NE(store->GetString(SettingsKeys::Sound, "true"), "true");
}

} // namespace
