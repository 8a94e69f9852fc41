// The level scene as the game loads it: its set-up order on every reload, a damaged stored car
// choice, what the scene holds, and a pit that swallows a car.

#include "ai/police.h"
#include "camera/player_car_seeker.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "level/level_state_observer_access.h"
#include "plane/black_hole.h"
#include "plane/destructing_trail.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/zone_of_death.h"
#include "platform/input/input.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/lod_group.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/tween.h"
#include "scenes/level/end_panel_reveal.h"
#include "scenes/level/level_pictures.h"
#include "scenes/level/level_scene.h"
#include "scenes/level/pit_maker.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Core::GamePlay::LevelStateObserverTestAccess;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;
using Brimvale::Core::UserInput::FourWheelCarInteractor;

class LevelSceneTest : public Testing::PhysicsTest {
protected:
    void SetUp() override {
        Engine::SetSettingsStore(nullptr);
        level = AddScene(Scenes::kLevelSceneName, [] { Scenes::BuildLevel(); });
    }
    void TearDown() override {
        PhysicsTest::TearDown();
        Engine::SetSettingsStore(nullptr);
    }
    void Load() { runtime.LoadSceneNow(level); }

    static LevelManager& Manager() { return *Engine::FindObjectOfType<LevelManager>(); }
    static FourWheelCar* CarOf(const Engine::Ref<Engine::GameObject>& object) {
        return object->GetComponent<FourWheelCar>();
    }
    // The observers the scene holds, ended or not.
    static int Observers() {
        int count = 0;
        for (Engine::GameObject* root :
             Engine::SceneManager::GetActiveScene().GetRootGameObjects()) {
            count += root->GetComponent<LevelStateObserver>() != nullptr ? 1 : 0;
        }
        return count;
    }

    // The level manager holds the scene's own observer, it watches the chosen car, and no other
    // observer exists.
    void ExpectOneObserverWatching(int chosen) {
        LevelManager& manager = Manager();
        auto* observer = Engine::FindObjectOfType<LevelStateObserver>();
        ASSERT_NE(observer, nullptr);
        EXPECT_EQ(observer->name(), "LevelStateObserver") << "the scene's, not one made on demand";
        EXPECT_EQ(Observers(), 1);
        EXPECT_EQ(Engine::GameObject::Find("SingletoneInstance"), nullptr);
        EXPECT_EQ(manager.stateObserver.Get(), observer);
        FourWheelCar* car = CarOf(manager.PlayerCars[static_cast<size_t>(chosen)]);
        EXPECT_EQ(manager.player.Get(), car);
        EXPECT_EQ(LevelStateObserverTestAccess::WatchedCar(*observer), car);
        EXPECT_EQ(Engine::FindObjectOfType<FourWheelCarInteractor>()->m_carToInteractWith.Get(),
                  car);
        for (size_t i = 0; i < manager.PlayerCars.size(); ++i) {
            EXPECT_EQ(manager.PlayerCars[i]->activeSelf(), static_cast<int>(i) == chosen) << i;
        }
        EXPECT_TRUE(observer->IsPlayerAlive());
        EXPECT_TRUE(observer->IsPlayerOnGamePlane());
        EXPECT_FALSE(observer->IsPoliceDead());
    }

    int level = -1;
};

// Every later load comes after an observer was destroyed, when GetInstance() no longer makes
// one: the order alone must give the manager the scene's observer.
TEST_F(LevelSceneTest, TheManagerHoldsTheScenesOwnObserverWatchingTheChosenCarOnEveryReload) {
    Engine::Settings().SetInt("PlayerCar", 2);
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        Load();
        ExpectOneObserverWatching(2);
        Frames(2);
        // The level ends, as it does at every attempt: the observer removes itself.
        LevelStateObserverTestAccess::DeclareLevelEnd(
            *Engine::FindObjectOfType<LevelStateObserver>());
        EXPECT_TRUE(LevelStateObserver::GetInstance().IsAbsent());
        EXPECT_FALSE(Manager().player->enabled()) << "the interactor heard the end";
    }
}

TEST_F(LevelSceneTest, AStoredCarWithoutACarFallsBackToCarZeroAndTheLevelStillStarts) {
    for (const int stored : {4, 7, -1}) {
        SCOPED_TRACE(stored);
        log.Clear();
        Engine::Settings().SetInt("PlayerCar", stored);
        Load();
        EXPECT_EQ(ErrorsContaining("Stored PlayerCar " + std::to_string(stored)), 1);
        EXPECT_TRUE(log.Contains(Engine::Log::Level::Info, "playerCar " + std::to_string(stored)));
        ExpectOneObserverWatching(0);
        Frames(60);
        Manager().StartClick->Click();
        EXPECT_TRUE(Manager().GameStarted);
    }
}

TEST_F(LevelSceneTest, TheSceneHoldsTheLevelsPieces) {
    const Scenes::LevelValues values;
    Engine::Settings().SetInt("Level", 4);
    Load();
    Frames(1);
    LevelManager& manager = Manager();
    EXPECT_EQ(manager.levelText->text(), "Level 5");
    ASSERT_GE(manager.PlayerCars.size(), 4u);
    for (const auto& car : manager.PlayerCars) {
        EXPECT_EQ(car->tag(), "PlayerMain");
        EXPECT_NE(car->transform().Find("DestructingTrail"), nullptr) << car->name();
    }
    const auto cops = Engine::GameObject::FindGameObjectsWithTag("Cop");
    EXPECT_EQ(static_cast<int>(cops.size()), values.policeCount);
    for (Engine::GameObject* cop : cops) {
        EXPECT_NE(cop->GetComponent<Brimvale::Core::GamePlay::AI::Police>(), nullptr);
    }
    EXPECT_NE(Engine::GameObject::Find("Canvas"), nullptr);
    EXPECT_EQ(manager.LevelEndImages.size(), 3u);
    EXPECT_EQ(manager.WinLoseButtonImages.size(), 2u);
    EXPECT_FALSE(manager.WinLosePanel->activeSelf());
    EXPECT_NE(Engine::Resources::Load(Scenes::kExplosionTemplate), nullptr);
    auto* seeker = Engine::FindObjectOfType<Brimvale::Core::GamePlay::PlayerCarSeeker>();
    ASSERT_NE(seeker, nullptr);
    EXPECT_NE(seeker->gameObject().GetComponent<Engine::Camera>(), nullptr);
    // The zone's trigger lies under the whole plane, its top 25 m down.
    auto* zone = Engine::FindObjectOfType<Brimvale::Core::GamePlay::ZoneOfDeath>();
    ASSERT_NE(zone, nullptr);
    const Engine::Bounds trigger = zone->gameObject().GetComponent<Engine::BoxCollider>()->bounds();
    const Engine::Bounds plane =
        PlaneOfCarTravellingDestructor::GetInstance()->planeMeshCollider()->bounds();
    EXPECT_NEAR(trigger.max().y, -25.0f, 1e-3f);
    EXPECT_LT(trigger.min().y, -2.0f * values.plane.holesDepth);
    EXPECT_LT(trigger.min().x, plane.min().x);
    EXPECT_GT(trigger.max().z, plane.max().z);
}

// The end panel is switched on when the level is decided, as the manager does it, but shows
// nothing for a second (the blast of the player's car is seen first), then pops in whole.
TEST_F(LevelSceneTest, TheEndPanelShowsAfterTheBlastHasBeenSeen) {
    Engine::TweenSystem tweens;
    runtime.AddSystem(tweens);
    Load();
    Frames(2);
    LevelManager& manager = Manager();
    auto* reveal = manager.WinLosePanel->GetComponent<Scenes::EndPanelReveal>();
    ASSERT_NE(reveal, nullptr);
    const float dim = manager.WinLosePanel->GetComponent<Engine::Image>()->alpha();
    auto shown = [&] {
        float smallest = 1.0f;
        const Engine::Transform& panel = manager.WinLosePanel->transform();
        for (int i = 0; i < panel.childCount(); ++i) {
            smallest = std::min(smallest, panel.GetChild(i).localScale().x);
        }
        return smallest;
    };
    manager.StartClick->Click();
    Frames(1);
    manager.WinLose(true, 0);
    EXPECT_TRUE(manager.WinLosePanel->activeSelf());
    EXPECT_TRUE(manager.Gameover);
    Seconds(reveal->delaySeconds - 0.1);
    EXPECT_EQ(shown(), 0.0f);
    EXPECT_EQ(manager.WinLosePanel->GetComponent<Engine::Image>()->alpha(), 0.0f);
    Seconds(0.1 + reveal->popSeconds + 0.1);
    EXPECT_TRUE(reveal->revealed());
    EXPECT_NEAR(shown(), 1.0f, 1e-4f);
    EXPECT_NEAR(manager.WinLosePanel->GetComponent<Engine::Image>()->alpha(), dim, 1e-4f);
    runtime.Shutdown();
    runtime.RemoveSystem(tweens);
}

// Whichever level of detail a police car is drawn at, it carries a lit red and blue bar, and the
// levels flash in step: the flash is what tells police from anything else at a glance.
TEST_F(LevelSceneTest, EveryLevelOfDetailOfAPoliceCarHasTheFlashingLightBar) {
    Load();
    Frames(1);
    const auto cops = Engine::GameObject::FindGameObjectsWithTag("Cop");
    ASSERT_FALSE(cops.empty());
    // Red's share of the two lights' brightness, for each level of each car.
    auto redShares = [&] {
        std::vector<float> shares;
        for (Engine::GameObject* cop : cops) {
            auto* group = cop->GetComponent<Engine::LODGroup>();
            EXPECT_NE(group, nullptr) << cop->name();
            if (group == nullptr) {
                continue;
            }
            EXPECT_GE(group->lodCount(), 2) << cop->name();
            for (const Engine::LOD& lod : group->GetLODs()) {
                const Engine::MeshRenderer* red = nullptr;
                const Engine::MeshRenderer* blue = nullptr;
                for (const auto& drawable : lod.renderers) {
                    const auto* renderer =
                        dynamic_cast<const Engine::MeshRenderer*>(drawable.Get());
                    if (renderer != nullptr && renderer->name() == "LightRed") {
                        red = renderer;
                    } else if (renderer != nullptr && renderer->name() == "LightBlue") {
                        blue = renderer;
                    }
                }
                EXPECT_TRUE(red != nullptr && blue != nullptr)
                    << cop->name() << " at " << lod.screenRelativeTransitionHeight;
                if (red == nullptr || blue == nullptr) {
                    continue;
                }
                EXPECT_TRUE(red->material.unlit && blue->material.unlit);
                EXPECT_TRUE(red->gameObject().activeInHierarchy());
                const Engine::Color r = red->material.color;
                const Engine::Color b = blue->material.color;
                shares.push_back(r.r / (r.r + b.b));
            }
        }
        return shares;
    };
    const std::vector<float> before = redShares();
    Seconds(Scenes::LevelValues{}.policeCar.lightBarFlashSeconds + 0.02);
    const std::vector<float> after = redShares();
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    for (size_t i = 0; i < before.size(); ++i) {
        // Every level shows the same half lit, and the other one after a flash.
        EXPECT_NEAR(before[i], before.front(), 1e-6f) << i;
        EXPECT_NEAR(after[i], after.front(), 1e-6f) << i;
        EXPECT_GT(std::fabs(before[i] - after[i]), 0.3f) << i;
    }
}

// Through the level's camera, once it has framed the car: the car in the upper middle,
// about 50 m of ground across at the car, and a police car 30 m away on screen whichever
// side it is.
TEST_F(LevelSceneTest, TheCameraFramesTheCarAndThirtyMetresAroundIt) {
    Load();
    Seconds(1.5);
    Manager().StartClick->Click();
    Seconds(3.0); // following a car on the move, lag included
    Engine::Camera* camera = Engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const Engine::Transform& car = Manager().player->transform();
    const glm::vec3 forward = glm::normalize(car.forward() * glm::vec3(1, 0, 1));
    const glm::vec3 right(forward.z, 0.0f, -forward.x);
    auto viewport = [&](float side, float ahead) {
        return camera->WorldToViewportPoint(car.position() + right * side + forward * ahead);
    };
    const glm::vec3 at = viewport(0, 0);
    EXPECT_NEAR(at.x, 0.5f, 0.03f);
    EXPECT_GT(at.y, 0.55f) << "above the thumb";
    EXPECT_LT(at.y, 0.75f);
    // At least 50 m across at the car, and not so much that the cars become specks.
    EXPECT_GT(viewport(-25, 0).x, 0.0f);
    EXPECT_LT(viewport(25, 0).x, 1.0f);
    EXPECT_LT(viewport(-40, 0).x, 0.0f);
    EXPECT_GT(viewport(40, 0).x, 1.0f);
    for (int i = 0; i < 16; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 16.0f;
        const glm::vec3 p = viewport(30.0f * std::sin(angle), 30.0f * std::cos(angle));
        EXPECT_GT(p.z, 0.0f);
        EXPECT_TRUE(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f)
            << "30 m at " << 22.5f * static_cast<float>(i) << " degrees: " << p.x << ", " << p.y;
    }
}

// The police stand for the wait after the start click, wheels turning toward the player, and
// then chase; the player's car is on its way from the click.
TEST_F(LevelSceneTest, ThePoliceWaitAfterTheStartAndThenChase) {
    const Scenes::LevelValues values;
    ASSERT_GT(values.policeWaitSeconds, 0.2f);
    Load();
    Seconds(1.5);
    std::vector<Engine::Transform*> police;
    std::vector<glm::vec3> spawned;
    for (Engine::GameObject* cop : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        police.push_back(&cop->transform());
        spawned.push_back(cop->transform().position());
    }
    ASSERT_EQ(police.size(), static_cast<size_t>(values.policeCount));
    const glm::vec3 playerStart = Manager().player->transform().position();
    Manager().StartClick->Click();
    Seconds(values.policeWaitSeconds - 0.1);
    for (size_t i = 0; i < police.size(); ++i) {
        EXPECT_LT(glm::distance(police[i]->position(), spawned[i]), 0.1f) << "police " << i;
    }
    EXPECT_GT(glm::distance(Manager().player->transform().position(), playerStart), 2.0f);
    Seconds(2.0);
    for (size_t i = 0; i < police.size(); ++i) {
        EXPECT_GT(glm::distance(police[i]->position(), spawned[i]), 3.0f) << "police " << i;
    }
}

// In a held turn the trail runs on the turn's inside, so a closed loop's pit lies inside the
// car's path; driving straight it runs under the car's middle.
TEST_F(LevelSceneTest, TheTrailRunsInsideATurnAndUnderTheCarOnAStraight) {
    Load();
    Seconds(1.5);
    Manager().StartClick->Click();
    Seconds(1.5);
    const Engine::Transform& car = Manager().player->transform();
    const Engine::Transform* trail = nullptr;
    for (Engine::Transform* child : car.children()) {
        if (child->gameObject().name() == "DestructingTrail") {
            trail = child;
        }
    }
    ASSERT_NE(trail, nullptr);
    auto side = [&] { return glm::dot(trail->position() - car.position(), car.right()); };
    EXPECT_NEAR(side(), 0.0f, 0.2f) << "straight";
    for (const float drag : {80.0f, -80.0f}) {
        Engine::Input::SetFrame({{7, {270, 300}, Engine::TouchPhase::Began}});
        Frames(1);
        for (int i = 0; i < 75; ++i) {
            Engine::Input::SetFrame({{7, {270 + drag, 300}, Engine::TouchPhase::Moved}});
            Frames(1);
        }
        EXPECT_GT(side() * drag, 0.0f) << "toward the turn's inside, drag " << drag;
        EXPECT_GT(std::abs(side()), 1.0f) << drag;
        Engine::Input::SetFrame({{7, {270 + drag, 300}, Engine::TouchPhase::Ended}});
        Frames(1);
        Engine::Input::SetFrame({});
        Seconds(1.0);
        EXPECT_NEAR(side(), 0.0f, 0.3f) << "straight again after drag " << drag;
    }
}

// A police car over a fresh pit falls into the zone's trigger and is removed within two
// seconds, without an explosion and without deciding the level.
TEST_F(LevelSceneTest, ACarInAPitIsRemovedWithinAboutTwoSeconds) {
    Load();
    Frames(2);
    Engine::GameObject* cop = Engine::GameObject::FindGameObjectsWithTag("Cop").front();
    Engine::Ref<Engine::GameObject> watched(cop);
    Testing::CutPitAround(cop->transform().position());
    Seconds(2.0);
    EXPECT_TRUE(watched.IsAbsent());
    EXPECT_FALSE(Manager().Gameover);
}

} // namespace

namespace {

// The game reads the committed files; a change to the painting code without running
// tools/level_pictures would show stale pictures.
TEST(LevelPicturesTest, TheCommittedFilesAreWhatThePainterDraws) {
    namespace Pictures = Scenes::LevelPictures;
    Engine::Log::Capture log;
    const std::pair<const std::vector<Engine::TexturePtr>&, std::vector<Engine::TexturePtr>>
        sets[] = {{Pictures::EndPictures(), Pictures::PaintEndPictures()},
                  {Pictures::ButtonPictures(), Pictures::PaintButtonPictures()}};
    for (const auto& [read, painted] : sets) {
        ASSERT_EQ(read.size(), painted.size());
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_TRUE(read[i] && painted[i]);
            EXPECT_EQ(read[i]->width(), painted[i]->width());
            EXPECT_EQ(read[i]->height(), painted[i]->height());
            EXPECT_TRUE(read[i]->pixels() == painted[i]->pixels()) << "picture " << i;
        }
    }
    for (const Engine::Log::Entry& entry : log.Entries()) {
        EXPECT_NE(entry.level, Engine::Log::Level::Error) << entry.text;
    }
}

} // namespace
