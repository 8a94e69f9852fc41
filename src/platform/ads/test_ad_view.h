#pragma once
// Puts the built-in test network's adverts on screen through the UI, so a person can see and
// close them: a persistent overlay canvas above every canvas of the game that shows
//   - the full-screen advert (interstitial or rewarded) over a dark backdrop that takes every
//     tap, with a close button in the top right corner and, for a rewarded advert, the seconds
//     left until it pays out;
//   - each visible banner as a full-width strip of the network's banner height at its edge.
// It reads the network every frame; the close button is the network's CloseFullScreen.

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

#include <string>
#include <vector>

namespace Engine {
class Button;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace Engine

namespace Engine::Ads {

class TestAdNetwork;

class TestAdView final : public Behaviour {
public:
    // Above the game's canvases, the scene fader's included: a real network's advert covers
    // the whole app.
    static constexpr int kSortingOrder = 30000;
    static constexpr const char* kObjectName = "TestAdView";

    // The view of `network`: made once on an object that survives scene loads; a later call
    // for the same network returns the same view.
    static TestAdView& Install(TestAdNetwork& network);

    void Update() override;

    // What is on screen now (as of this view's last update), for tests and tools.
    bool ShowsFullScreen() const;
    Button* CloseButton() const { return m_close.Get(); }
    // The rewarded advert's countdown line ("Reward in 3 s", "Reward earned"); empty otherwise.
    std::string CountdownText() const;
    // The strips of the visible banners, in the network's order.
    std::vector<RectTransform*> Banners() const;

private:
    struct Strip {
        Ref<GameObject> object;
        Ref<RectTransform> rect;
        Ref<Text> label;
    };

    void Build();
    void ShowFullScreen();
    void ShowBanners();
    Strip MakeStrip();
    bool NetworkStillInstalled() const;

    TestAdNetwork* m_network = nullptr; // used only while it is the installed network
    Ref<Canvas> m_canvas;
    Ref<GameObject> m_fullScreen;
    Ref<Text> m_title;
    Ref<Text> m_unit;
    Ref<Text> m_countdown;
    Ref<Button> m_close;
    std::vector<Strip> m_strips;
};

} // namespace Engine::Ads
