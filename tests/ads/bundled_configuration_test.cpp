/*
 * Sends the shipped configuration through the ordinary fetch path, with a file address in place of
 * a server, and checks its values and the decoded pictures. Changing the bundled document or its
 * pictures means changing the numbers here.
 */
#include "api_fixture.h"
#include "front_end/global_variables.h"

namespace {

using Testing::ApiManagerTest;

// The document the game ships reads offline and its pictures come with it.
TEST_F(ApiManagerTest, BundledDocumentAppliesWithItsPicturesOffline) {
    APIManager& api = LoadSplash();
    // Searching backwards from position 0 can match only at the start, so 0 means the address
    // begins with this scheme.
    EXPECT_EQ(GlobalVariables::apiURL.rfind("file://", 0), 0u);
    std::string failure;
    api.FetchAdData([&api](const std::string& data) { api.SetAdData(data); },
                    [&failure](const std::string& error) { failure = error; });
    // A failure ends the wait too, so the next check prints its text instead of a bare timeout.
    ASSERT_TRUE(
        RunUntil([&] { return !failure.empty() || (api.interstitialSprite && api.bannerSprite); }));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(api.isDataFatched);
    EXPECT_TRUE(api.ads_show_flag);
    EXPECT_TRUE(api.is_available_on_store);
    EXPECT_EQ(api.am_interstitial, "brimvale-test-interstitial");
    EXPECT_EQ(api.am_reward_video, "brimvale-test-rewarded");
    EXPECT_EQ(api.am_banner, "brimvale-test-banner");
    EXPECT_EQ(api.ad_count, 2);
    EXPECT_EQ(api.ad_time, 30000);
    EXPECT_EQ(api.interstitial_ads_image, "in_house_interstitial.png");
    EXPECT_EQ(api.banner_ads_url.value_or("").rfind("https://", 0), 0u);
    EXPECT_EQ(api.interstitialSprite.width, 720.0f);
    EXPECT_EQ(api.interstitialSprite.height, 1280.0f);
    EXPECT_EQ(api.bannerSprite.width, 1080.0f);
    EXPECT_EQ(api.bannerSprite.height, 100.0f);
    EXPECT_FALSE(LoggedError(""));
}

} // namespace
