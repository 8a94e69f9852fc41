// The two front-end templates have the shape the presenter and the pop-ups rely on: a root with
// rect transform, backdrop image and behaviour, the panel first, every control inside the panel
// and wired to the behaviour.

#include "front_end/exit_pop_up.h"
#include "front_end/setting_pop_up.h"
#include "scenes/popups/scene_fixture.h"
#include "scenes/templates/pop_up_templates.h"

#include <gtest/gtest.h>

namespace {

using Engine::UiArt::MusicSwitch;
using Engine::UiArt::SoundSwitch;

// Each pop-up is instantiated from its registered template under a bare canvas and examined as it
// stands, with no frames run, so the checks see the state before the opening animation.
class PopUpTemplatesTest : public Testing::FrontEndSceneTest {
protected:
    void SetUp() override {
        FrontEndSceneTest::SetUp();
        // Registration has to come before Make, which finds the templates by their resource path.
        Scenes::RegisterPopUpTemplates();
        LoadScene([] { Engine::GameObject::Create("Canvas").AddComponent<Engine::Canvas>(); });
    }
    Engine::GameObject& Make(const char* path) {
        const Engine::Template* popUpTemplate = Engine::Resources::Load(path);
        EXPECT_NE(popUpTemplate, nullptr) << path;
        return Engine::Instantiate(*popUpTemplate,
                                   &Engine::GameObject::Find("Canvas")->transform());
    }
    // The button lives inside the panel, so it scales with it.
    static bool InPanel(const Engine::Ref<Engine::Button>& button, const Engine::GameObject& root) {
        // An unset reference counts as not in the panel, and has to be ruled out before the loop
        // dereferences the button.
        if (button.IsAbsent()) {
            return false;
        }
        const Engine::Transform* panel = &root.transform().GetChild(0);
        // Climbs from the button towards the top of the hierarchy, so the button may sit at any
        // depth in the panel. One placed directly on the root passes root and canvas, runs out of
        // parents and gives false.
        for (const Engine::Transform* at = &button->transform(); at != nullptr; at = at->parent()) {
            if (at == panel) {
                return true;
            }
        }
        return false;
    }
    // Root and panel as both pop-ups need them, ready for the pop-in from nothing.
    static void ExpectFrame(const Engine::GameObject& root) {
        // A failed assertion leaves only this helper, not the calling test, which is why the
        // callers check their own component again before using it.
        ASSERT_NE(root.GetComponent<Engine::RectTransform>(), nullptr);
        const auto* backdrop = root.GetComponent<Engine::Image>();
        ASSERT_NE(backdrop, nullptr);
        // Backdrop alpha 0 and panel scale 0 are the start of the opening; ui_scene_test.cpp
        // checks its end, alpha 0.75 and scale 1.
        EXPECT_EQ(backdrop->alpha(), 0.0f);
        EXPECT_TRUE(backdrop->raycastTarget()) << "the backdrop keeps taps from the scene";
        ASSERT_NE(root.GetComponent<PopUp>(), nullptr);
        // GetChild(0) below needs a child to exist. InPanel also takes child 0 as the panel, so
        // the panel must stay first in the template.
        ASSERT_GT(root.transform().childCount(), 0);
        const Engine::GameObject& panel = root.transform().GetChild(0).gameObject();
        EXPECT_EQ(panel.name(), "Panel");
        const auto* rect = panel.GetComponent<Engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->localScale(), glm::vec3(0.0f));
    }
};

// The names matter beyond this lookup: an instance is called after its template with "(Clone)"
// added, and the scene tests find the open pop-ups by that name.
TEST_F(PopUpTemplatesTest, TheyAreNamedAsThePresenterOpensThem) {
    std::vector<std::string> names;
    for (const Engine::Template* popUp : Engine::Resources::LoadAll("PopUps")) {
        names.push_back(popUp->name());
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "SettingPopUp"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "BackPopUp"), names.end());
}

TEST_F(PopUpTemplatesTest, SettingPopUpIsWiredToItsSwitches) {
    Engine::GameObject& root = Make(Scenes::kSettingPopUpPath);
    ExpectFrame(root);
    auto* popUp = root.GetComponent<SettingPopUp>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(InPanel(popUp->soundButton, root));
    EXPECT_TRUE(InPanel(popUp->musicButton, root));
    EXPECT_TRUE(InPanel(popUp->okButton, root));
    // Both fields could be wired to the same button and still pass InPanel, so they are compared
    // with each other too.
    EXPECT_NE(popUp->soundButton, popUp->musicButton);
    // A fresh call to the art function has to compare equal to what the template stored.
    EXPECT_EQ(popUp->SoundOn, SoundSwitch(true));
    EXPECT_EQ(popUp->SoundOff, SoundSwitch(false));
    EXPECT_EQ(popUp->MusicOn, MusicSwitch(true));
    EXPECT_EQ(popUp->MusicOff, MusicSwitch(false));
    // The buttons need an image of their own because a switch is shown by changing its sprite.
    EXPECT_NE(popUp->soundButton->gameObject().GetComponent<Engine::Image>(), nullptr);
    EXPECT_NE(popUp->musicButton->gameObject().GetComponent<Engine::Image>(), nullptr);
}

// The template is called BackPopUp but the behaviour on it is ExitPopUp, so look it up by that
// type.
TEST_F(PopUpTemplatesTest, BackPopUpIsAnExitPopUpWithTwoChoices) {
    Engine::GameObject& root = Make(Scenes::kBackPopUpPath);
    ExpectFrame(root);
    auto* popUp = root.GetComponent<ExitPopUp>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(InPanel(popUp->okButton, root));
    EXPECT_TRUE(InPanel(popUp->cancelButton, root));
    EXPECT_NE(popUp->okButton, popUp->cancelButton);
}

} // namespace
