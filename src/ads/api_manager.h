#pragma once
// The remote advert configuration: fetched at every launch from GlobalVariables::apiURL, kept for
// the rest of the process, with the two in-house advert pictures downloaded after each applied
// document. The only source of the advert switch, unit identifiers, pacing, store-move notice
// and in-house adverts. One per process: the first instance survives scene loads, later ones
// destroy their own object when created.

#include "platform/core/behaviour.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/net/picture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A downloaded advert picture cut as a sprite: the whole picture, pivot at its centre. Empty
// until a download succeeded.
struct AdSprite {
    std::shared_ptr<const Engine::Picture> picture;
    float x = 0.0f, y = 0.0f;          // rectangle origin in pixels
    float width = 0.0f, height = 0.0f; // rectangle size in pixels
    float pivotX = 0.5f, pivotY = 0.5f;

    bool IsSet() const { return picture != nullptr; }
    explicit operator bool() const { return IsSet(); }
};

class APIManager : public Engine::Behaviour {
public:
    using Callback = std::function<void(const std::string&)>;
    // A text read from the document: a value, or no string at all (absent, null, short array).
    using Text = std::optional<std::string>;

    static inline Engine::Ref<APIManager> Instance;

    bool isDataFatched = false; // set by the first applied document, never cleared
    int deviceType = 0;         // element of "adsData" that is read
    AdSprite interstitialSprite;
    AdSprite bannerSprite;

    Text app_id = "";
    bool ads_show_flag = false; // "on": every advert may show
    Text am_app_id = "";
    Text am_interstitial = "";
    Text am_banner = "";
    Text am_reward_video = "";
    bool is_available_on_store = false; // "yes"; false opens the store-move notice
    Text other_app_url = "";
    Text title = "";
    Text body_text = "";
    Text button_text = "";
    bool show_ad_label = false; // from "show_ad_lable"
    int ad_time = 0;            // interstitial cool-down, milliseconds
    int ad_count = 0;           // interstitial requests passed over between two that count
    int in_house_ads_app_id = 0;
    Text interstitial_ads_image;
    Text interstitial_ads_url;
    Text banner_ads_image;
    Text banner_ads_url;

    Engine::Event<> OnAdDataSet; // after every applied document

    // Each request (document or picture) ends in failure after this many seconds of real time,
    // so a silent server cannot hold the splash. Long enough for a slow phone network.
    double requestTimeoutSeconds = 10.0;

    const Text& App_Id() const { return app_id; }
    bool Ad_Show_Flag() const { return ads_show_flag; }
    const Text& Am_App_Id() const { return am_app_id; }
    const Text& Am_Interstitial() const { return am_interstitial; }
    const Text& Am_Banner() const { return am_banner; }
    const Text& Am_Reward_Video() const { return am_reward_video; }
    bool Is_Available_On_Store() const { return is_available_on_store; }
    const Text& Other_App_Url() const { return other_app_url; }
    const Text& Title() const { return title; }
    const Text& Body_Text() const { return body_text; }
    const Text& Button_Text() const { return button_text; }
    bool Show_Ad_Label() const { return show_ad_label; }
    int Ad_time() const { return ad_time; }
    int Ad_count() const { return ad_count; }
    int In_House_Ads_App_Id() const { return in_house_ads_app_id; }
    const Text& Interstitial_Ads_Image() const { return interstitial_ads_image; }
    const Text& Interstitial_Ads_Url() const { return interstitial_ads_url; }
    const Text& Banner_Ads_Image() const { return banner_ads_image; }
    const Text& Banner_Ads_Url() const { return banner_ads_url; }

    // Downloads the document on a routine of this behaviour and calls one of the callbacks on
    // the main thread: success with the body, failure with the request's error text. The
    // routine ends with this behaviour, so callbacks that hold other objects should hold Refs.
    void FetchAdData(Callback OnSuccessCallBack, Callback OnFailCallBack);
    // Applies a document. Text that is not a JSON object or array changes nothing.
    void SetAdData(const std::string& data);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // Where a picture address of the document points: addresses with a scheme stay as they
    // are, relative ones are resolved against the document's address. Nothing (with the reason)
    // for a file address named by a remote document, a relative address that climbs out with
    // "..", starts at the root, or a document address it cannot be resolved against.
    static std::optional<std::string> PictureAddress(const std::string& address,
                                                     const std::string& documentUrl,
                                                     std::string* reason = nullptr);

private:
    using SpriteHandler = void (APIManager::*)(AdSprite);

    Engine::Routine FetchRoutine(Callback OnSuccessCallBack, Callback OnFailCallBack);
    void SetAdImages();
    Engine::Routine LoadImagesForAds(Text adImageURL, SpriteHandler OnImageLoadSuccess);
    void OnInterstitialImageLoadSuccess(AdSprite spriteToShow);
    void OnBannerImageLoadSuccess(AdSprite spriteToShow);

    bool m_duplicate = false;
};
