/*
 * Drives an APIManager from configuration document to finished sprites: text becomes fields,
 * OnAdDataSet is raised, and the pictures the document names are downloaded and decoded.
 * Conversion rules are tested by handing text straight to SetAdData. The network path goes through
 * FetchAdData and RunUntil against a loopback server, because answers are delivered while frames
 * run. Routes outlive a single test, so tests set the routes they depend on beforehand, and exact
 * request counts are made on paths used nowhere else.
 */
#include "api_fixture.h"
#include "front_end/global_variables.h"
#include "platform/core/assets.h"
#include "support/config_server.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using Testing::ApiManagerTest;

using TestSupport::ConfigServer;

// The game's own pictures, so these tests need no encoder.
std::string BundledPicture(const std::string& name) {
    // Binary mode keeps the PNG bytes as stored, where text mode would translate line endings on
    // some platforms. A file that cannot be opened gives an empty string, not an error.
    std::ifstream file(Engine::Assets::Path("ads/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
const std::string& Tall() { // 720x1280
    // Read from disk on the first call and kept, so the returned reference stays valid for the
    // rest of the run.
    static const std::string bytes = BundledPicture("in_house_interstitial.png");
    return bytes;
}
// Its size differs from Tall() in both directions, which lets a test tell by a sprite's width
// (1080 or 720) which picture arrived.
const std::string& Wide() { // 1080x100
    static const std::string bytes = BundledPicture("in_house_banner.png");
    return bytes;
}

// A document with every member the game reads; `extra` entries replace or add members of the
// first "adsData" element.
std::string Document(const std::string& adsMembers = "", const std::string& inHouse = "") {
    // Left open on purpose: no trailing comma and no closing brace, so more members can be
    // appended before the return statement closes the object.
    std::string ads = R"("app_id": "com.test.game", "ads_show_flag": "on", "am_app_id": "app",
        "am_interstitial": "inter-1", "am_banner": "banner-1", "am_reward_video": "reward-1",
        "is_available_on_store": "yes", "other_app_url": "https://other.example/app",
        "title": "Moved", "body_text": "Get the new one", "button_text": "Open",
        "show_ad_lable": "yes", "in_house_ads_app_id": 0, "ad_time": 30000, "ad_count": 3)";
    // Pass bare members without braces or a leading comma. With "ad_count": 2.9 the element holds
    // ad_count twice, first 3 and then 2.9, and the game reads 2.
    if (!adsMembers.empty()) {
        ads += ", " + adsMembers; // a later duplicate key wins in the reader
    }
    // Unlike the advert members, this argument replaces the whole array. The default has one
    // element, which the default in_house_ads_app_id of 0 selects.
    const std::string houses = inHouse.empty()
                                   ? R"([{"interstitial_ads_image": "pictures/inter.png",
                               "interstitial_ads_url": "https://house.example/i",
                               "banner_ads_image": "pictures/banner.png",
                               "banner_ads_url": "https://house.example/b"}])"
                                   : inHouse;
    return "{\"adsData\": [{" + ads + "}], \"inHouseAdsData\": " + houses + "}";
}

// Adds the two picture routes that the default Document() names, and collects fetch errors.
class ApiManagerLoopbackTest : public ApiManagerTest {
protected:
    // Runs anew for each test, so a test that replaces one of these routes does not spoil the
    // next. The document's relative "pictures/inter.png" resolves to this path when the document
    // itself sits at "/config.json".
    ApiManagerLoopbackTest() {
        ConfigServer().Route("/pictures/inter.png", Tall());
        ConfigServer().Route("/pictures/banner.png", Wide());
    }

    // Fetches with SetAdData as success callback, as every caller does.
    void Fetch(APIManager& api) {
        // Both callbacks hold references, one to the manager and one to the fixture, so a test
        // should wait for the answer before either goes away.
        api.FetchAdData([&api](const std::string& data) { api.SetAdData(data); },
                        [this](const std::string& error) { failures.push_back(error); });
    }

    // Error texts in order of arrival; a test that expects success checks that this stays empty.
    std::vector<std::string> failures;
};

TEST_F(ApiManagerLoopbackTest, InitialStateIsNotFetchedWithEmptyAndAbsentTexts) {
    APIManager& api = LoadSplash();
    EXPECT_FALSE(api.isDataFatched);
    EXPECT_EQ(api.app_id, std::optional<std::string>("")); // the nine texts start empty
    EXPECT_EQ(api.button_text, std::optional<std::string>(""));
    EXPECT_EQ(api.interstitial_ads_image, std::nullopt); // the four addresses start absent
    EXPECT_EQ(api.banner_ads_url, std::nullopt);
    EXPECT_FALSE(api.ads_show_flag);
    EXPECT_EQ(api.ad_time, 0);
    EXPECT_FALSE(api.interstitialSprite);
}

// The cases run one after another on the same manager. Since Document() supplies every member,
// each case overwrites what the one before it left, and their order does not matter.
TEST_F(ApiManagerLoopbackTest, ConversionRulesOfTheDocument) {
    APIManager& api = LoadSplash();
    // `members` is spliced into the default document, and `check` looks at the manager once that
    // document is applied.
    struct Case {
        const char* name;
        std::string members;
        std::function<void(const APIManager&)> check;
    };
    // The last case sends both spellings with opposite values: the field show_ad_label is filled
    // from the key show_ad_lable, so reading the other key would give false.
    const Case cases[] = {
        {"on is on", "", [](const APIManager& a) { EXPECT_TRUE(a.ads_show_flag); }},
        {"On is off", R"("ads_show_flag": "On")",
         [](const APIManager& a) { EXPECT_FALSE(a.ads_show_flag); }},
        {"ON is off", R"("ads_show_flag": "ON")",
         [](const APIManager& a) { EXPECT_FALSE(a.ads_show_flag); }},
        {"boolean true is off", R"("ads_show_flag": true, "is_available_on_store": true)",
         [](const APIManager& a) {
             // The flags compare with the exact texts "on" and "yes", so a JSON true does not
             // switch them on.
             EXPECT_FALSE(a.ads_show_flag);
             EXPECT_FALSE(a.is_available_on_store);
         }},
        {"ad_time as text", R"("ad_time": "30000")",
         [](const APIManager& a) { EXPECT_EQ(a.ad_time, 30000); }},
        {"ad_time as number", R"("ad_time": 30000)",
         [](const APIManager& a) { EXPECT_EQ(a.ad_time, 30000); }},
        {"2.9 truncates", R"("ad_count": 2.9, "ad_time": -2.9)",
         [](const APIManager& a) {
             // Truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down
             // would give -3.
             EXPECT_EQ(a.ad_count, 2);
             EXPECT_EQ(a.ad_time, -2);
         }},
        {"unparsable integer", R"("ad_count": "many", "ad_time": null)",
         [](const APIManager& a) {
             // Zero is written, not skipped: the case before left 2 and -2 in these fields, so
             // keeping the old values would fail here.
             EXPECT_EQ(a.ad_count, 0);
             EXPECT_EQ(a.ad_time, 0);
         }},
        {"number as text", R"("app_id": 42, "title": false, "body_text": null)",
         [](const APIManager& a) {
             // Numbers and booleans are taken over as their JSON spelling, while null leaves the
             // field without a value.
             EXPECT_EQ(a.app_id, "42");
             EXPECT_EQ(a.title, "false");
             EXPECT_EQ(a.body_text, std::nullopt); // null is no string, not ""
         }},
        {"show_ad_lable spelled as sent", R"("show_ad_label": "no", "show_ad_lable": "yes")",
         [](const APIManager& a) { EXPECT_TRUE(a.show_ad_label); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.SetAdData(Document(c.members));
        EXPECT_TRUE(api.isDataFatched);
        c.check(api);
    }
}

TEST_F(ApiManagerLoopbackTest, InHouseIndexPicksTheElementOrNothing) {
    APIManager& api = LoadSplash();
    // The elements are deliberately incomplete; the number 7 as an address shows that in-house
    // members follow the same number-to-text rule as the others.
    const std::string two =
        R"([{"banner_ads_url": "first"}, {"banner_ads_url": "second", "banner_ads_image": 7}])";
    api.SetAdData(Document(R"("in_house_ads_app_id": 1)", two));
    EXPECT_EQ(api.in_house_ads_app_id, 1);
    EXPECT_EQ(api.banner_ads_url, "second");
    EXPECT_EQ(api.banner_ads_image, "7");

    // Index 1 is now past the end of a one-element array. The four addresses must be cleared, so
    // "second" and "7" from the document before may not linger.
    api.SetAdData(Document(R"("in_house_ads_app_id": 1)", R"([{"banner_ads_url": "first"}])"));
    EXPECT_EQ(api.banner_ads_url, std::nullopt);
    EXPECT_EQ(api.interstitial_ads_image, std::nullopt);
    EXPECT_EQ(api.interstitial_ads_url, std::nullopt);
    EXPECT_EQ(api.banner_ads_image, std::nullopt);
    EXPECT_EQ(api.app_id, "com.test.game"); // the rest still applies
}

// Refusal must be complete: no field changes, isDataFatched stays false and OnAdDataSet is not
// raised.
TEST_F(ApiManagerLoopbackTest, TextThatIsNoDocumentChangesNothingAndRaisesNothing) {
    APIManager& api = LoadSplash();
    int raised = 0;
    api.OnAdDataSet.Add([&raised] { ++raised; });
    // Closed with as many brackets, this is well-formed JSON with an array on top, which would
    // otherwise apply as "[]" does. It is refused for its depth, since a reader that recursed
    // without a limit could exhaust the stack.
    const std::string deep(100000, '[');
    // The scalars are valid JSON but neither object nor array, which are the two kinds of document
    // that apply.
    for (const std::string& text :
         {std::string(), std::string("adsData"), std::string("\"text\""), std::string("42"),
          std::string("true"), std::string("false"), std::string("null"),
          std::string("{\"adsData\": [{"), deep + std::string(100000, ']'), deep}) {
        // The nested texts run to 200000 characters, so the trace shows just the beginning.
        SCOPED_TRACE(text.substr(0, 20));
        api.SetAdData(text);
        EXPECT_FALSE(api.isDataFatched);
        EXPECT_EQ(api.app_id, std::optional<std::string>(""));
        EXPECT_EQ(api.interstitial_ads_image, std::nullopt);
    }
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(LoggedError("APIManager: advert configuration not applied"));

    // After a good document, a bad one keeps every value.
    api.SetAdData(Document());
    // The closing brace is missing. The array before it is complete, so this also shows that
    // nothing is applied from the part that could be read.
    api.SetAdData("{\"adsData\": []");
    EXPECT_EQ(api.am_interstitial, "inter-1");
    EXPECT_EQ(api.ad_count, 3);
    // The one notification came from the good document.
    EXPECT_EQ(raised, 1);
}

TEST_F(ApiManagerLoopbackTest, EmptyObjectOrArrayAppliesTheDefaults) {
    // The third text has members of the wrong kind, a number and an object where arrays belong;
    // they count as missing, not as a reason to refuse the document.
    for (const char* text : {"{}", "[]", "{\"adsData\": 5, \"inHouseAdsData\": {}}"}) {
        SCOPED_TRACE(text);
        APIManager& api = LoadSplash();
        api.SetAdData(Document()); // something to overwrite
        // Subscribed after the full document was applied, so the count covers just the text under
        // test.
        int raised = 0;
        api.OnAdDataSet.Add([&raised] { ++raised; });
        api.SetAdData(text);
        EXPECT_TRUE(api.isDataFatched);
        EXPECT_EQ(raised, 1);
        // Missing texts become nullopt, not the "" they start with, so a manager that applied an
        // empty document differs from one that applied none.
        for (const auto* field :
             {&api.app_id, &api.am_app_id, &api.am_interstitial, &api.am_banner,
              &api.am_reward_video, &api.other_app_url, &api.title, &api.body_text,
              &api.button_text, &api.interstitial_ads_image, &api.banner_ads_url}) {
            EXPECT_EQ(*field, std::nullopt);
        }
        EXPECT_FALSE(api.ads_show_flag || api.is_available_on_store || api.show_ad_label);
        EXPECT_EQ(api.ad_time + api.ad_count + api.in_house_ads_app_id, 0);
        // Ends this manager before the next round. With the first still alive, the APIManager of
        // the next LoadSplash would destroy itself as a duplicate. `api` is not to be used after
        // this.
        runtime.Shutdown();
    }
}

TEST_F(ApiManagerLoopbackTest, FetchAppliesThenPicturesStartBeforeLaterSubscribers) {
    // Pictures of their own, so requests left over from other tests do not count here.
    ConfigServer().Route("/fetch/inter.png", Tall());
    ConfigServer().Route("/fetch/banner.png", Wide());
    ConfigServer().Route("/config.json",
                         Document("", R"([{"interstitial_ads_image": "fetch/inter.png",
                                     "banner_ads_image": "fetch/banner.png"}])"));
    APIManager& api = LoadSplash();
    // Filled inside the handler, because the number of open requests is only meaningful at the
    // moment of notification. The document's own request no longer counts by then, which leaves
    // the two pictures.
    std::size_t pendingWhenNotified = 0;
    int raised = 0;
    // The manager subscribed its own picture loading earlier, during LoadSplash, and handlers run
    // in the order they were added.
    api.OnAdDataSet.Add([&] {
        ++raised;
        pendingWhenNotified = Engine::Http::PendingCount();
    });
    Fetch(api);
    // Asserted, not just expected, because the checks below read through the sprites' picture
    // pointer.
    ASSERT_TRUE(RunUntil([&] { return api.interstitialSprite && api.bannerSprite; }));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(pendingWhenNotified, 2u); // both pictures were requested before this handler ran
    EXPECT_EQ(api.am_banner, "banner-1");
    // Relative picture addresses resolve against the document's own address.
    EXPECT_EQ(api.interstitial_ads_image, "fetch/inter.png");
    // The field keeps the address as sent, while the request reached the resolved path exactly
    // once.
    EXPECT_EQ(ConfigServer().RequestCount("/fetch/inter.png"), 1);
    EXPECT_EQ(ConfigServer().RequestCount("/fetch/banner.png"), 1);
    // Each sprite covers its whole picture, pivot at the centre.
    EXPECT_EQ(api.interstitialSprite.width, 720.0f);
    EXPECT_EQ(api.interstitialSprite.height, 1280.0f);
    EXPECT_EQ(api.interstitialSprite.x, 0.0f);
    EXPECT_EQ(api.interstitialSprite.pivotX, 0.5f);
    EXPECT_EQ(api.interstitialSprite.pivotY, 0.5f);
    EXPECT_EQ(api.bannerSprite.width, 1080.0f);
    EXPECT_EQ(api.bannerSprite.height, 100.0f);
    // Four bytes a pixel without row padding: 1080 x 100 x 4 = 432000.
    EXPECT_EQ(api.bannerSprite.picture->rgba.size(), 1080u * 100u * 4u);

    // The address has already been used for a fetch, so a late override is expected to be turned
    // down.
    EXPECT_FALSE(GlobalVariables::SetApiUrlOverride("http://127.0.0.1:1/late.json"));
}

// Each kind of failure must give exactly one call of the failure callback, no success and no
// applied document.
TEST_F(ApiManagerLoopbackTest, FailedRequestsReachOnlyTheFailureCallback) {
    // The inner block lets a server take a free port and then destroys it, which leaves a port
    // number with no listener.
    std::uint16_t closedPort = 0;
    {
        TestSupport::HttpServer gone;
        closedPort = gone.Port();
    }
    TestSupport::HttpRoute notFound;
    notFound.status = 404;
    notFound.body = Document(); // an error page that looks like a document is still an error
    TestSupport::HttpRoute broken;
    broken.status = 500;
    TestSupport::HttpRoute refused; // sends the client on to a port nobody listens on
    refused.status = 302;
    refused.headers = {{"Location", "http://127.0.0.1:" + std::to_string(closedPort) + "/"}};
    TestSupport::HttpRoute silent;
    silent.neverAnswer = true;

    // `error` is a fragment to look for; "onnect" matches the word with a capital or a small c.
    struct Case {
        const char* name;
        TestSupport::HttpRoute route;
        const char* error;
    };
    const Case cases[] = {
        {"404", notFound, "HTTP error 404"},
        {"500", broken, "HTTP error 500"},
        {"refused", refused, "onnect"},
        {"never answers", silent, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigServer().Route("/config.json", c.route);
        APIManager& api = LoadSplash();
        // Real seconds, far below the ten that RunUntil allows, so the silent route ends as a
        // timeout of the request and not of the test.
        api.requestTimeoutSeconds = 0.5;
        int successes = 0;
        failures.clear();
        api.FetchAdData([&successes](const std::string&) { ++successes; },
                        [this](const std::string& error) { failures.push_back(error); });
        // Waiting for either callback makes a wrong success fail at once instead of after the full
        // wait.
        ASSERT_TRUE(RunUntil([&] { return !failures.empty() || successes > 0; }));
        // Gives a second callback the chance to arrive before the count is checked.
        Frames(2);
        EXPECT_EQ(successes, 0);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.error), std::string::npos) << failures[0];
        EXPECT_FALSE(api.isDataFatched);
        runtime.Shutdown();
    }
}

TEST_F(ApiManagerLoopbackTest, TwoFetchesInFlightApplyTwice) {
    TestSupport::HttpRoute slow;
    slow.body = Document();
    // Both fetches are issued before a frame runs, and the delay keeps the first one open
    // meanwhile. Neither may replace or absorb the other.
    slow.delaySeconds = 0.05;
    ConfigServer().Route("/config.json", slow);
    APIManager& api = LoadSplash();
    int raised = 0;
    api.OnAdDataSet.Add([&raised] { ++raised; });
    Fetch(api);
    Fetch(api);
    ASSERT_TRUE(RunUntil([&] { return raised == 2; }));
    // A lower bound, because earlier tests use the same path and their requests may be counted
    // too.
    EXPECT_EQ(ConfigServer().RequestCount("/config.json") >= 2, true);
    EXPECT_TRUE(failures.empty());
}

TEST_F(ApiManagerLoopbackTest, PictureThatFailsKeepsThePreviousSprite) {
    ConfigServer().Route("/config.json", Document());
    APIManager& api = LoadSplash();
    Fetch(api);
    ASSERT_TRUE(RunUntil([&] { return api.interstitialSprite && api.bannerSprite; }));
    // Kept to compare identity later: the sprite must still hold this very picture, not an equal
    // one decoded again.
    const auto before = api.bannerSprite.picture;

    // The download itself succeeds here; it is the decoding that fails.
    ConfigServer().Route("/pictures/banner.png", "<html>not here</html>");
    // A picture of another size makes the new download visible: the width goes from 720 to 1080.
    ConfigServer().Route("/pictures/inter.png", Wide());
    log.Clear();
    Fetch(api);
    ASSERT_TRUE(RunUntil([&] { return api.interstitialSprite.width == 1080.0f; }));
    // A separate wait, since the two pictures may finish in either order.
    ASSERT_TRUE(RunUntil(
        [&] { return log.Contains(Engine::Log::Level::Info, "Can not load Image from URL"); }));
    EXPECT_EQ(api.bannerSprite.picture, before);

    // A document without picture addresses: nothing is requested, both keep their pictures.
    log.Clear();
    api.SetAdData("{}");
    Frames(2);
    // One line for each of the two missing addresses.
    EXPECT_EQ(log.Count(Engine::Log::Level::Info, "Can not load Image from URL"), 2);
    EXPECT_EQ(api.bannerSprite.picture, before);
}

// PictureAddress is static and works on text alone, so this needs neither a scene nor the network.
TEST_F(ApiManagerLoopbackTest, PictureAddressesResolveAgainstTheDocument) {
    // `resolved` without a value means the address is refused.
    struct Case {
        const char* address;
        const char* document;
        std::optional<std::string> resolved;
    };
    // A relative address replaces what follows the last slash of the document's path, and the
    // query is dropped: "pics/b.png" beside "/v1/config.json?launch=1" becomes "/v1/pics/b.png". A
    // local document may not reach outside its folder, whether by "..", its percent-encoded form
    // or a leading slash. A remote document may not name a local file, and the scheme is
    // recognised in capitals too.
    const Case cases[] = {
        {"banner.png", "file:///game/assets/ads/ad_configuration.json",
         "file:///game/assets/ads/banner.png"},
        {"pics/b.png", "https://cdn.example/v1/config.json?launch=1",
         "https://cdn.example/v1/pics/b.png"},
        {"b.png", "https://cdn.example", "https://cdn.example/b.png"},
        {"b.png", "https://cdn.example/", "https://cdn.example/b.png"},
        {"https://pics.example/b.png", "file:///a/c.json", "https://pics.example/b.png"},
        {"file:///a/b.png", "file:///a/c.json", "file:///a/b.png"},
        {"file:///etc/passwd", "https://cdn.example/c.json", std::nullopt}, // remote to local
        {"FILE:///etc/passwd", "https://cdn.example/c.json", std::nullopt},
        {"../secret.png", "file:///a/b/c.json", std::nullopt},
        {"x/%2e%2e/%2e%2e/y.png", "file:///a/b/c.json", std::nullopt},
        {"/etc/b.png", "file:///a/c.json", std::nullopt},
        {"", "file:///a/c.json", std::nullopt},
        {"b.png", "no-scheme", std::nullopt},
        {"a..b.png", "file:///a/c.json", "file:///a/a..b.png"}, // dots inside a name are fine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " in " + c.document);
        std::string reason;
        EXPECT_EQ(APIManager::PictureAddress(c.address, c.document, &reason), c.resolved);
        // A reason is given exactly when the address is refused.
        EXPECT_EQ(reason.empty(), c.resolved.has_value());
    }
}

// The first manager keeps its object and its values across a scene change, while a second one
// created by the new scene removes its own object.
TEST_F(ApiManagerLoopbackTest, LaterInstanceDestroysItselfAndTheFirstSurvivesLoads) {
    APIManager& first = LoadSplash();
    first.SetAdData(Document());
    // Set by the scene builder, which runs during the load below and not when AddScene is called.
    Engine::GameObject* duplicateObject = nullptr;
    const int menu = AddScene("MainMenu", [&duplicateObject] {
        duplicateObject = &Engine::GameObject::Create("APIManager");
        duplicateObject->AddComponent<APIManager>();
    });
    Engine::SceneManager::LoadScene(menu);
    Frames(2);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "MainMenu");
    ASSERT_NE(duplicateObject, nullptr);
    EXPECT_TRUE(duplicateObject->IsDestroyed());
    EXPECT_EQ(APIManager::Instance.Get(), &first);
    EXPECT_FALSE(first.IsDestroyed());
    EXPECT_EQ(first.am_interstitial, "inter-1"); // the configuration lives on
    // The duplicate never subscribed anything: one document, one picture pair.
    EXPECT_EQ(first.OnAdDataSet.SubscriberCount(), 1);
}

} // namespace
