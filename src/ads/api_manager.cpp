/*
 * Fetches the advert configuration, copies its values into fields and downloads the two pictures
 * it names. Fetching and applying are separate steps: FetchAdData only delivers the text to its
 * callback, and SetAdData has to be called with it. Applying raises OnAdDataSet, which reaches
 * SetAdImages through the subscription made in OnEnable and starts one routine for each picture.
 * Those routines wait on the network, so the sprites arrive later than the text fields.
 */
#include "ads/api_manager.h"

#include "front_end/global_variables.h"
#include "platform/core/address.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/run_statics.h"
#include "platform/json/json.h"
#include "platform/net/http.h"

#include <cctype>

namespace {

// Compares whole path segments, so "img/../a.png" is caught at its second segment while
// "img/a..b.png" passes.
bool ClimbsOut(const std::string& path) {
    std::size_t start = 0;
    // After a trailing slash start equals the size; compare accepts that position and sees an
    // empty segment.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/?#", start), path.size());
        if (path.compare(start, end - start, "..") == 0 ||
            path.compare(start, end - start, "%2e%2e") == 0 ||
            path.compare(start, end - start, "%2E%2E") == 0) {
            return true;
        }
        if (end >= path.size() || path[end] != '/') {
            return false; // the query and fragment are not path
        }
        start = end + 1;
    }
    return false;
}

} // namespace

std::optional<std::string> APIManager::PictureAddress(const std::string& address,
                                                      const std::string& documentUrl,
                                                      std::string* reason) {
    auto refuse = [reason](const char* why) -> std::optional<std::string> {
        if (reason != nullptr) {
            *reason = why;
        }
        return std::nullopt;
    };
    const std::string documentScheme = Engine::SchemeOf(documentUrl);
    const std::string scheme = Engine::SchemeOf(address);
    if (!scheme.empty()) {
        // A remote document must not make the game read the device's own files.
        if (scheme == "file" && documentScheme != "file") {
            return refuse("a remote document may not name a file address");
        }
        // Nothing is joined for an address with its own scheme, so the checks on relative
        // addresses below do not concern it.
        return address;
    }
    if (address.empty()) {
        return refuse("empty address");
    }
    // A backslash is refused anywhere, because ClimbsOut does not split at it: "a\..\b" would
    // count there as one harmless segment, though URL parsers commonly read a backslash as a
    // slash.
    if (address.front() == '/' || address.front() == '\\' ||
        address.find('\\') != std::string::npos) {
        return refuse("a relative address may not start at the root");
    }
    if (ClimbsOut(address)) {
        return refuse("a relative address may not climb out with \"..\"");
    }
    const std::size_t authority = documentUrl.find("://");
    if (documentScheme.empty() || authority == std::string::npos) {
        return refuse("the document's address has no scheme to resolve against");
    }
    const std::size_t pathStart = documentUrl.find('/', authority + 3);
    if (pathStart == std::string::npos) {
        return documentUrl.substr(0, documentUrl.find_first_of("?#")) + "/" + address;
    }
    const std::size_t pathEnd =
        std::min(documentUrl.find_first_of("?#", pathStart), documentUrl.size());
    const std::size_t folderEnd = documentUrl.rfind('/', pathEnd - 1);
    return documentUrl.substr(0, folderEnd + 1) + address;
}

void APIManager::Awake() {
    if (Instance.IsPresent() && Instance.Get() != this) {
        // Tells OnEnable that this instance is being discarded, so it does not subscribe to the
        // event.
        m_duplicate = true;
        Engine::Destroy(gameObject());
        return;
    }
    Instance = Engine::Ref<APIManager>(this);
    Engine::DontDestroyOnLoad(gameObject());
}

void APIManager::OnEnable() {
    if (!m_duplicate) {
        OnAdDataSet.Add(this, &APIManager::SetAdImages);
    }
}

void APIManager::OnDisable() {
    OnAdDataSet.Remove(this, &APIManager::SetAdImages);
}

void APIManager::Start() {
    // Replaces any value set before the first frame, so SetAdData reads element 0 of "adsData"
    // unless the field is changed later.
    deviceType = 0;
}

void APIManager::FetchAdData(Callback OnSuccessCallBack, Callback OnFailCallBack) {
    StartRoutine(FetchRoutine(std::move(OnSuccessCallBack), std::move(OnFailCallBack)));
}

// The callbacks are taken by value because the routine outlives the call that started it;
// references would dangle after the wait. An empty callback is skipped.
Engine::Routine APIManager::FetchRoutine(Callback OnSuccessCallBack, Callback OnFailCallBack) {
    const std::shared_ptr<Engine::WebRequest> request =
        Engine::Http::Get(GlobalVariables::apiURL, requestTimeoutSeconds);
    // A named awaiter: GCC 12 destroys a temporary one in a co_await twice, which would drop
    // the request's count to zero while the wait still holds it.
    Engine::WaitUntil done([request] { return request->IsDone(); });
    co_await done;
    if (!request->Succeeded()) {
        if (OnFailCallBack) {
            OnFailCallBack(request->Error());
        }
        co_return;
    }
    if (OnSuccessCallBack) {
        OnSuccessCallBack(request->Body());
    }
}

void APIManager::SetAdData(const std::string& data) {
    using namespace Engine::Json;
    std::string reason;
    const std::optional<Value> document = Parse(data, &reason);
    // A bare value such as 5 is valid JSON and leaves no parse error, so it gets a reason here,
    // and the non-empty reason makes the next check reject it.
    if (document && !document->is_object() && !document->is_array()) {
        reason = "neither an object nor an array";
    }
    if (!document || !reason.empty()) {
        Engine::Log::Error("APIManager: advert configuration not applied: " + reason);
        return;
    }

    // Each value is stored as soon as it is read, in the document's order.
    const Value* ads = Element(Member(&*document, "adsData"), deviceType);
    // Each field is assigned even when its key is missing, so a new document replaces the earlier
    // values and is not merged with them.
    app_id = Engine::Json::Text(Member(ads, "app_id"));
    ads_show_flag = FlagEquals(Member(ads, "ads_show_flag"), "on");
    am_app_id = Engine::Json::Text(Member(ads, "am_app_id"));
    am_interstitial = Engine::Json::Text(Member(ads, "am_interstitial"));
    am_banner = Engine::Json::Text(Member(ads, "am_banner"));
    am_reward_video = Engine::Json::Text(Member(ads, "am_reward_video"));
    is_available_on_store = FlagEquals(Member(ads, "is_available_on_store"), "yes");
    other_app_url = Engine::Json::Text(Member(ads, "other_app_url"));
    title = Engine::Json::Text(Member(ads, "title"));
    body_text = Engine::Json::Text(Member(ads, "body_text"));
    button_text = Engine::Json::Text(Member(ads, "button_text"));
    show_ad_label = FlagEquals(Member(ads, "show_ad_lable"), "yes");
    // Has to be read before the in-house lookup below, which uses it as the index into
    // "inHouseAdsData".
    in_house_ads_app_id = Integer(Member(ads, "in_house_ads_app_id"));
    ad_time = Integer(Member(ads, "ad_time"));
    ad_count = Integer(Member(ads, "ad_count"));

    // Parsing the same text again gives the same tree, so the one parsed above serves.
    const Value* inHouse = Element(Member(&*document, "inHouseAdsData"), in_house_ads_app_id);
    interstitial_ads_image = Engine::Json::Text(Member(inHouse, "interstitial_ads_image"));
    interstitial_ads_url = Engine::Json::Text(Member(inHouse, "interstitial_ads_url"));
    banner_ads_image = Engine::Json::Text(Member(inHouse, "banner_ads_image"));
    banner_ads_url = Engine::Json::Text(Member(inHouse, "banner_ads_url"));

    // Set before the event is raised, so a handler that tests it already finds the configuration
    // applied.
    isDataFatched = true;
    if (OnAdDataSet.SubscriberCount() > 0) {
        OnAdDataSet.Raise();
    }
}

// Each routine gets its own copy of the address, so a document applied during a download does not
// change what that download requests.
void APIManager::SetAdImages() {
    StartRoutine(
        LoadImagesForAds(interstitial_ads_image, &APIManager::OnInterstitialImageLoadSuccess));
    StartRoutine(LoadImagesForAds(banner_ads_image, &APIManager::OnBannerImageLoadSuccess));
}

// The handler decides which sprite field is filled, so one routine serves both pictures. Each
// failure returns before the handler runs and leaves that sprite as it was.
Engine::Routine APIManager::LoadImagesForAds(Text adImageURL, SpriteHandler OnImageLoadSuccess) {
    // This text stands when the address is absent, since PictureAddress is then not called to give
    // a reason.
    std::string reason = "no address";
    std::optional<std::string> address;
    if (adImageURL) {
        address = PictureAddress(*adImageURL, GlobalVariables::apiURL, &reason);
    }
    if (!address) {
        Engine::Log::Error("APIManager: advert picture address refused: " + reason);
        Engine::Log::Info("Can not load Image from URL");
        co_return;
    }
    const std::shared_ptr<Engine::PictureRequest> request =
        Engine::PictureRequest::Get(*address, requestTimeoutSeconds);
    Engine::WaitUntil done([request] { return request->IsDone(); }); // named: see FetchRoutine
    co_await done;
    if (!request->Succeeded()) {
        Engine::Log::Info("Can not load Image from URL");
        co_return;
    }
    AdSprite sprite;
    // The size is read straight from the result, so this relies on a successful request holding a
    // picture.
    sprite.picture = request->Result();
    sprite.width = static_cast<float>(sprite.picture->width);
    sprite.height = static_cast<float>(sprite.picture->height);
    if (OnImageLoadSuccess != nullptr) {
        (this->*OnImageLoadSuccess)(std::move(sprite));
    }
}

void APIManager::OnInterstitialImageLoadSuccess(AdSprite spriteToShow) {
    interstitialSprite = std::move(spriteToShow);
}

void APIManager::OnBannerImageLoadSuccess(AdSprite spriteToShow) {
    bannerSprite = std::move(spriteToShow);
}

namespace {
// A new runtime starts without the last run's configuration fetcher (platform/core/run_statics.h).
[[maybe_unused]] const bool kClearedEachRun =
    Engine::RunStatics::Register([] { APIManager::Instance.Reset(); });
} // namespace
