/*
 * Drives the exit pop-up through its two buttons and checks what follows: OK asks the application
 * to quit in the main menu and loads the scene before it elsewhere, while Cancel just closes. What
 * OK does depends on the active scene, so a test enters a scene by build index before it opens the
 * pop-up. A probe on the pop-up's root shows when it has been destroyed, and the sound sources
 * show the click.
 */
#include "front_end/exit_pop_up.h"
#include "front_end/pop_up_fixture.h"

#include <gtest/gtest.h>

namespace {

// The game's build order: splash 0, main menu 1, loading 2, level 3.
class ExitPopUpTest : public Testing::FrontEndPopUpTest {
protected:
    void SetUp() override {
        FrontEndPopUpTest::SetUp();
        // Registration order gives the build index, so the level named "1" has index 3.
        for (const char* name : {"Splash", "MainMenu", "Loading", "1"}) {
            AddFrontEndScene(name);
        }
    }
    // Both buttons are wired inside the builder that Open runs. The probe is fetched here, while
    // the root still exists, so that a test can follow the closing after the pop-up itself is
    // gone.
    ExitPopUp& OpenExit() {
        Engine::GameObject& root = Open([](Engine::GameObject& root, Engine::GameObject& panel) {
            auto& popUp = root.AddComponent<ExitPopUp>();
            popUp.okButton = AddButton(panel, "OkButton");
            popUp.cancelButton = AddButton(panel, "CancelButton");
        });
        probe = root.GetComponent<Testing::DestroyProbe>();
        return *root.GetComponent<ExitPopUp>();
    }
    Engine::Ref<Testing::DestroyProbe> probe;
};

TEST_F(ExitPopUpTest, OkInTheMainMenuQuits) {
    Enter(1);
    ExitPopUp& popUp = OpenExit();
    popUp.okButton->Click();
    EXPECT_TRUE(Engine::Application::quitRequested());
    EXPECT_EQ(EffectsPlaying(), 1);
    Seconds(0.5);
    EXPECT_TRUE(probe.IsAbsent()) << "closed as well";
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "MainMenu") << "no scene loaded";
}

TEST_F(ExitPopUpTest, OkElsewhereLoadsTheSceneBefore) {
    Enter(3);
    ExitPopUp& popUp = OpenExit();
    popUp.okButton->Click();
    EXPECT_EQ(EffectsPlaying(), 1);
    // The click only requests the load; scene 3 stays active until frames have run.
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().buildIndex(), 3) << "asynchronously";
    Frames(3);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().buildIndex(), 2);
    EXPECT_FALSE(Engine::Application::quitRequested());
}

TEST_F(ExitPopUpTest, CancelClicksAndClosesOnly) {
    Enter(3);
    ExitPopUp& popUp = OpenExit();
    auto* backdrop = popUp.gameObject().GetComponent<Engine::Image>();
    popUp.cancelButton->Click();
    EXPECT_EQ(EffectsPlaying(), 1);
    Seconds(0.2);
    EXPECT_EQ(backdrop->alpha(), 0.0f);
    // A second click while the pop-up is already fading out: it must not lead to a second
    // destruction.
    popUp.cancelButton->Click();
    Seconds(0.6);
    EXPECT_TRUE(probe.IsAbsent());
    EXPECT_EQ(probe.Raw()->destroyed, 1);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().buildIndex(), 3);
    EXPECT_FALSE(Engine::Application::quitRequested());
}

TEST_F(ExitPopUpTest, WorksSilentlyWithoutASoundManager) {
    Enter(1);
    // Removed before the pop-up opens, because the missing manager is reported on opening, ahead
    // of the first click.
    Engine::Destroy(Manager().gameObject());
    ExitPopUp& popUp = OpenExit();
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "ExitPopUp: there is no SoundManager; its buttons play no click"));
    popUp.okButton->Click();
    EXPECT_TRUE(Engine::Application::quitRequested());
}

} // namespace
