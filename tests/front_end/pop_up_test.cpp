/*
 * Follows one pop-up through its close: the backdrop fades, the panel shrinks and the object is
 * removed once, even when the close is requested twice. The fixture builds canvas, root and panel
 * and keeps pointers to the parts, which the test reads as it steps the clock.
 */
#include "fixture/engine_fixture.h"
#include "front_end/pop_up.h"
#include "platform/run/run_systems.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tween.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction, to see the pop-up go exactly once.
class Closing : public PopUp {
public:
    void OnDestroy() override { ++destroyed; }
    // Static, so the count can be read after the object is gone; SetUp has to zero it for each
    // test.
    static inline int destroyed = 0;
};

class PopUpTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        Closing::destroyed = 0;
        LoadScene([this] {
            auto& canvas = Engine::GameObject::Create("Canvas");
            canvas.AddComponent<Engine::RectTransform>();
            canvas.AddComponent<Engine::Canvas>();
            auto& root = Engine::GameObject::Create("SettingPopUp");
            root.transform().SetParent(&canvas.transform(), false);
            root.AddComponent<Engine::RectTransform>().Stretch();
            backdrop = &root.AddComponent<Engine::Image>();
            backdrop->SetAlpha(0.75f);
            popUp = &root.AddComponent<Closing>();
            auto& panel = Engine::GameObject::Create("Panel");
            panel.transform().SetParent(&root.transform(), false);
            // The local panel hides the member of the same name, hence the explicit this.
            this->panel = &panel.AddComponent<Engine::RectTransform>();
        });
        Frames(1);
    }
    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kTweens}};
    Engine::Image* backdrop = nullptr;
    Engine::RectTransform* panel = nullptr;
    Closing* popUp = nullptr;
};

TEST_F(PopUpTest, CloseFadesShrinksAndRemovesOnce) {
    Engine::Ref<Closing> ref(popUp);
    popUp->OnCloseButtonClicked();
    Seconds(0.2);
    EXPECT_EQ(backdrop->alpha(), 0.0f); // faded over 0.15 s
    EXPECT_GT(panel->localScale().x, 0.0f);
    popUp->OnCloseButtonClicked(); // a second request while closing
    // This makes 0.34 s since the first request. The next step reaches 0.42 s, past the 0.4 s
    // limit, while a close restarted by the second request would last until about 0.6 s.
    Seconds(0.14);
    EXPECT_TRUE(ref.IsPresent()); // not before 0.4 s after the first request
    Seconds(0.08);
    EXPECT_TRUE(ref.IsAbsent());
    // Runs on to 0.92 s, so a second removal left over from the repeated request would have been
    // counted by now.
    Seconds(0.5);
    EXPECT_EQ(Closing::destroyed, 1);
}

} // namespace
