// The "UI" sandbox as a player uses it: taps found through the UI dump open the pop-ups, and the
// pop-ups work against the scene's own sound manager.

#include "front_end/global_variables.h"
#include "front_end/setting_pop_up.h"
#include "platform/core/runtime.h"
#include "scenes/common/sound_manager_object.h"
#include "scenes/popups/scene_fixture.h"
#include "scenes/scene_list.h"
#include "scenes/ui/ui_scene.h"

#include <gtest/gtest.h>

namespace {

// Paths as the UI dump writes them, from the canvas down; child paths such as "/Panel/OkButton"
// are appended to them.
constexpr const char* kSettings = "Canvas/SettingPopUp(Clone)";
constexpr const char* kBack = "Canvas/BackPopUp(Clone)";

// A plain test with its own runtime, so the indices come from RegisterAll alone and not from the
// scenes the fixture below adds.
TEST(SceneList, TheGameListsTheUiSandboxAfterTheFirstScene) {
    Engine::Runtime runtime; // the app's own list
    Scenes::RegisterAll(runtime);
    ASSERT_GE(runtime.scenes().size(), 2u);
    EXPECT_EQ(runtime.scenes().front().name, "Splash");
    EXPECT_GT(runtime.BuildIndexOf(Scenes::kUiSceneName), 0);
}

// Actions go through TapObject, which looks up the object's centre in the UI dump and taps that
// point, so a control that is missing from the dump fails the test.
class UiSceneTest : public Testing::FrontEndSceneTest {
protected:
    void SetUp() override {
        FrontEndSceneTest::SetUp();
        AddScene("Empty", [] {});
        // "Before" stands directly ahead of the UI scene and behind "Empty". Going one scene back
        // therefore gives a different result from going to the first scene, and the exit test can
        // tell the two apart.
        AddScene("Before", [] {});
        uiIndex = AddScene(Scenes::kUiSceneName, Scenes::BuildUi);
        runtime.LoadSceneNow(uiIndex);
        Frames(1);
    }
    // Looks only at the canvas's direct children. A destroyed object may still be in the child
    // list, so it is skipped; null then means that the pop-up is closed or was never opened.
    Engine::GameObject* PopUpObject(const std::string& name) {
        Engine::GameObject* canvas = Engine::GameObject::Find("Canvas");
        for (Engine::Transform* child : canvas->transform().children()) {
            if (child->gameObject().name() == name && !child->gameObject().IsDestroyed()) {
                return &child->gameObject();
            }
        }
        return nullptr;
    }
    int uiIndex = -1;
};

TEST_F(UiSceneTest, TappingSettingsOpensTheSettingsPopUpAboveTheScene) {
    // The point is kept because the same spot is asked again once the pop-up is open: first it
    // finds the button, later nothing.
    const std::optional<glm::vec2> button = CentreOf("Canvas/SettingsButton");
    ASSERT_TRUE(button);
    ASSERT_NE(Engine::Ui::ButtonAt(*button), nullptr);
    EXPECT_EQ(Engine::Ui::ButtonAt(*button)->name(), "SettingsButton");

    ASSERT_TRUE(TapObject("Canvas/SettingsButton"));
    Engine::GameObject* popUp = PopUpObject("SettingPopUp(Clone)");
    ASSERT_NE(popUp, nullptr);
    // The last sibling is drawn over the others, so index childCount - 1 means that the pop-up
    // lies above the rest of the canvas.
    EXPECT_EQ(popUp->transform().GetSiblingIndex(),
              Engine::GameObject::Find("Canvas")->transform().childCount() - 1);
    // The default 0.6 s wait in TapObject has passed by now, so fade and scale are read at their
    // end values, not midway.
    EXPECT_NEAR(popUp->GetComponent<Engine::Image>()->alpha(), 0.75f, 1e-4f);
    const auto* panel =
        popUp->transform().GetChild(0).gameObject().GetComponent<Engine::RectTransform>();
    EXPECT_NEAR(panel->localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(popUp->GetComponent<Engine::RectTransform>()->GetScreenRect(),
              (Engine::Rect{0, 0, 540, 960}))
        << "covers the screen";
    EXPECT_EQ(Engine::Ui::ButtonAt(*button), nullptr)
        << "the scene's button is not reachable under the pop-up";
}

TEST_F(UiSceneTest, TheSettingsPopUpSwitchesTheScenesSoundManager) {
    // The music must be playing beforehand, or the later check that the switch stopped it would
    // prove nothing.
    ASSERT_TRUE(SoundManager::Instance);
    ASSERT_TRUE(SoundManager::Instance->audioForMusic->isPlaying());
    ASSERT_TRUE(TapObject("Canvas/SettingsButton"));
    auto* popUp = PopUpObject("SettingPopUp(Clone)")->GetComponent<SettingPopUp>();

    // A switch acts on the tap itself, so 0.1 s will do. Three things have to agree afterwards:
    // the manager's flag, the stored setting, which is the text "false" and not a number, and the
    // sprite on the button.
    ASSERT_TRUE(TapObject(std::string(kSettings) + "/Panel/SoundButton", 0.1));
    EXPECT_FALSE(SoundManager::Instance->IsSoundOn);
    EXPECT_EQ(Engine::Settings().GetString(SettingsKeys::Sound), "false");
    EXPECT_EQ(popUp->soundButtonImage->sprite(), popUp->SoundOff);

    ASSERT_TRUE(TapObject(std::string(kSettings) + "/Panel/MusicButton", 0.1));
    EXPECT_FALSE(SoundManager::Instance->audioForMusic->isPlaying());
    EXPECT_EQ(Engine::Settings().GetString(SettingsKeys::Music), "false");

    // The full default wait lets the closing finish before the pop-up is looked for. From here on
    // popUp must not be used, as its object is gone.
    ASSERT_TRUE(TapObject(std::string(kSettings) + "/Panel/OkButton"));
    EXPECT_EQ(PopUpObject("SettingPopUp(Clone)"), nullptr);
    EXPECT_FALSE(CentreOf(kSettings));
}

TEST_F(UiSceneTest, ExitPopUpCancelsOrGoesOneSceneBack) {
    ASSERT_TRUE(TapObject("Canvas/ExitButton"));
    // Cancel has to close the pop-up and leave the scene active; the second half opens a new
    // pop-up from the same button, so it also shows that the button can be reached again.
    ASSERT_TRUE(TapObject(std::string(kBack) + "/Panel/CancelButton"));
    EXPECT_EQ(PopUpObject("BackPopUp(Clone)"), nullptr);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().buildIndex(), uiIndex);

    ASSERT_TRUE(TapObject("Canvas/ExitButton"));
    ASSERT_TRUE(TapObject(std::string(kBack) + "/Panel/OkButton", 0.1));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().name(), "Before");
    // Leaving this scene is a scene load and must not ask the application to quit.
    EXPECT_FALSE(Engine::Application::quitRequested());
    EXPECT_TRUE(SoundManager::Instance) << "the sound manager survives the load";
}

TEST_F(UiSceneTest, EachScenesSoundManagerCarriesTheGameClips) {
    ASSERT_TRUE(SoundManager::Instance);
    const SoundManager& manager = *SoundManager::Instance;
    EXPECT_EQ(manager.gameObject().name(), "SoundManager");
    for (const auto& clip : {manager.buttonClick, manager.resultPanel, manager.collectArrow,
                             manager.carBlastSound, manager.backGroundMusic}) {
        EXPECT_NE(clip, nullptr);
    }
    EXPECT_EQ(manager.policeCarSound.size(), 3u);
    EXPECT_TRUE(manager.backGroundMusic->IsStreamed());
    EXPECT_TRUE(manager.audioForMusic->voice().IsLooping());
    // A clip that failed to load would leave an error naming AudioClip, so the log is checked
    // along with the pointers.
    EXPECT_EQ(Testing::ErrorsContaining(log, "AudioClip"), 0);
}

TEST_F(UiSceneTest, WithoutAudioTheSoundManagerIsMadeSilent) {
    Engine::Destroy(SoundManager::Instance->gameObject()); // make room for a first one
    // The device is closed before the new manager is made, and the log cleared after that, so the
    // single entry counted below comes from CreateSoundManager. TearDown will call Close a second
    // time.
    Engine::AudioDevice::Close();
    log.Clear();
    Engine::GameObject& object = Scenes::CreateSoundManager();
    EXPECT_TRUE(log.Contains(Engine::Log::Level::Error,
                             "The audio device is not open: the sound manager has no sounds"));
    EXPECT_EQ(log.Entries().size(), 1u) << "said once, not per clip";
    const auto* manager = object.GetComponent<SoundManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SoundManager::Instance, manager);
    // Both audio sources exist even without a device, so code that reaches for them still finds an
    // object; only the clips are missing.
    EXPECT_TRUE(manager->audioForMusic);
    EXPECT_TRUE(manager->audioForSound);
    EXPECT_TRUE(manager->policeCarSound.empty());
}

} // namespace
