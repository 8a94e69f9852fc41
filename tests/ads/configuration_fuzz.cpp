// libFuzzer target: any bytes as the advert configuration document. Whatever arrives, applying
// it must not crash, must not trip a sanitizer, and must leave the manager in a state the rules
// allow. Run with a seed corpus of the bundled document:
//   ads_configuration_fuzz -max_total_time=60 <corpus folder>

#include "ads/api_manager.h"
#include "platform/core/log.h"
#include "platform/json/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine::Log::Capture quiet;
    APIManager api;
    int raised = 0;
    api.OnAdDataSet.Add([&raised] { ++raised; });
    api.SetAdData(text);

    const std::optional<Engine::Json::Value> parsed = Engine::Json::Parse(text);
    const bool applies = parsed && (parsed->is_object() || parsed->is_array());
    if (api.isDataFatched != applies || raised != (applies ? 1 : 0)) {
        std::abort(); // applied exactly when the text is an object or an array
    }
    if (!applies && (api.app_id != std::optional<std::string>("") || api.banner_ads_url)) {
        std::abort(); // a refused document changes nothing
    }
    // Applying again gives the same values.
    const auto before = api.am_interstitial;
    const int count = api.ad_count;
    api.SetAdData(text);
    if (api.am_interstitial != before || api.ad_count != count) {
        std::abort();
    }
    return 0;
}
