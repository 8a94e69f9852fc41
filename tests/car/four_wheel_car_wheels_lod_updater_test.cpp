// The level-of-detail wheel updater: it copies the wheel poses onto the views of the level the
// renderer drew, found by the first word of the wheel's name, at its search interval; with the
// car off screen it touches nothing, and after the level's end it is gone.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "car/four_wheel_car_view_updater.h"
#include "car/four_wheel_car_wheels_lod_updater.h"
#include "level/level_state_observer_access.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render_fixture.h"
#include "platform/render/scene/lod_group.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::FourWheelCarViewUpdater;
using Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater;
using Brimvale::Core::GamePlay::kWheelNames;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Core::GamePlay::LevelStateObserverTestAccess;
using Engine::GameObject;
using Engine::Transform;

using SignalObserver = Brimvale::Core::GamePlay::SignalOnlyLevelStateObserver;

TEST(FirstWordTest, SplitsAtSpacesDroppingEmptyPieces) {
    struct Row {
        std::string_view name;
        std::string_view first;
    };
    const Row rows[] = {
        {"WheelFrontLeft", "WheelFrontLeft"}, // one word: all of it
        {"Wheel FL", "Wheel"},
        {" Wheel FL", "Wheel"}, // a leading space makes an empty piece, dropped
        {"   Wheel   FL  ", "Wheel"},
        {"Wheel\tFL", "Wheel\tFL"}, // only the space character splits
        {"   ", ""},                // nothing but spaces: no word
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FourWheelCarWheelsLODUpdater::FirstWord(row.name), row.first)
            << "'" << row.name << "'";
    }
}

// A car of two levels in front of a camera at the origin looking along +z. No physics world:
// the wheel poses stand still, so every move of a view is the updater's. Level 0 ("Model") is
// drawn from 0.1 of the screen height, level 1 ("ModelLow", the same wheel names) from 0.01.
class LodUpdaterTest : public Testing::RenderTest {
protected:
    static constexpr float kInterval = 0.1f; // s: 5 physics steps between searches

    void SetUp() override {
        LoadScene([this] {
            AddCamera({0, 0, 0}, {0, 0, 1});
            GameObject::Create("LevelState").AddComponent<SignalObserver>();
            GameObject& car = BuildCar("Car", CarLivery::Player, {0, 0.7f, 0});
            GameObject& low = GameObject::Create("ModelLow");
            low.transform().SetParent(&car.transform(), false);
            AddCube({0, 0, 0}, Testing::MakeCube(1.0f), {}, "BodyLow")
                .transform()
                .SetParent(&low.transform(), false);
            for (const char* name : kWheelNames) {
                GameObject::Create(name).transform().SetParent(&low.transform(), false);
            }
            auto& group = car.AddComponent<Engine::LODGroup>();
            group.size = 4.0f;
            group.SetLODs({{0.1f, {Renderer(car, "Model/Body")}},
                           {0.01f, {Renderer(car, "ModelLow/BodyLow")}}});
            updater = &car.AddComponent<FourWheelCarWheelsLODUpdater>();
            updater->m_intervalOfViewUpdating = kInterval;
            carObject = &car;
        });
        Frames(1); // the spawn draw; the first search found nothing drawn yet
        Place(10.0f);
    }
    static Engine::Ref<Engine::Drawable> Renderer(const GameObject& car, const char* path) {
        return Engine::Ref<Engine::Drawable>(
            car.transform().Find(path)->gameObject().GetComponent<Engine::MeshRenderer>());
    }
    // Puts the car `distance` metres ahead of the camera (4 m fill 3.46 / d of the screen).
    void Place(float distance) const { carObject->transform().SetPosition({0, 0.7f, distance}); }
    Transform& View(const char* model, int wheel) const {
        return *carObject->transform().Find(std::string(model) + "/" + kWheelNames[wheel]);
    }
    Engine::WheelCollider& Wheel(int index) const {
        return *carObject->GetComponent<FourWheelCar>()->Wheels()[static_cast<size_t>(index)];
    }
    glm::vec3 PosePosition(int index) const {
        glm::vec3 position;
        glm::quat rotation;
        Wheel(index).GetWorldPose(position, rotation);
        return position;
    }
    // Lifts every view of both levels 3 m off its wheel.
    void DisplaceViews() const {
        for (const char* model : {"Model", "ModelLow"}) {
            for (int i = 0; i < 4; ++i) {
                View(model, i).SetPosition(PosePosition(i) + glm::vec3(0, 3, 0));
            }
        }
    }
    bool OnWheels(const char* model) const {
        for (int i = 0; i < 4; ++i) {
            if (glm::distance(View(model, i).position(), PosePosition(i)) > 1e-4f) {
                return false;
            }
        }
        return true;
    }
    // Runs until just past the next search (an interval of frames and one more step).
    void PastNextSearch() { Seconds(kInterval + 0.04); }

    GameObject* carObject = nullptr;
    FourWheelCarWheelsLODUpdater* updater = nullptr;
};

TEST_F(LodUpdaterTest, TheDrawnLevelsViewsFollowTheWheels) {
    PastNextSearch();
    ASSERT_EQ(updater->currentLOD().Get(), &View("Model", 0).parent()->Find("Body")->gameObject());
    DisplaceViews();
    Frames(1);
    EXPECT_TRUE(OnWheels("Model"));
    EXPECT_FALSE(OnWheels("ModelLow")) << "the level not drawn is left alone";

    // Far away the plain level is drawn; from the next search on its views follow.
    Place(100.0f);
    PastNextSearch();
    EXPECT_EQ(updater->currentLOD()->name(), "BodyLow");
    DisplaceViews();
    Frames(1);
    EXPECT_TRUE(OnWheels("ModelLow"));
    EXPECT_FALSE(OnWheels("Model"));
}

TEST_F(LodUpdaterTest, WheelsAreMatchedByTheFirstWordOfTheirName) {
    // " WheelFrontLeft Tyre": a leading space and two words; the view is "WheelFrontLeft".
    Wheel(0).gameObject().SetName(" WheelFrontLeft Tyre");
    Wheel(1).gameObject().SetName("   "); // no word at all: nothing to serve
    PastNextSearch();
    const glm::vec3 frontRight = PosePosition(1) + glm::vec3(0, 3, 0);
    DisplaceViews();
    Frames(1);
    EXPECT_NEAR(glm::distance(View("Model", 0).position(), PosePosition(0)), 0.0f, 1e-4f);
    EXPECT_EQ(View("Model", 1).position(), frontRight);
    EXPECT_NEAR(glm::distance(View("Model", 2).position(), PosePosition(2)), 0.0f, 1e-4f);
}

TEST_F(LodUpdaterTest, OffScreenCarsGetNoUpdatesUntilSeenAgain) {
    PastNextSearch();
    ASSERT_TRUE(updater->currentLOD().IsPresent());

    Place(-20.0f); // behind the camera
    PastNextSearch();
    EXPECT_TRUE(updater->currentLOD().IsAbsent());
    DisplaceViews();
    const glm::vec3 lifted = View("Model", 0).position();
    Frames(10);
    EXPECT_EQ(View("Model", 0).position(), lifted);
    EXPECT_FALSE(OnWheels("Model"));
    EXPECT_FALSE(OnWheels("ModelLow"));

    Place(10.0f);
    PastNextSearch();
    EXPECT_TRUE(OnWheels("Model")) << "back on screen, back on its wheels";
}

TEST_F(LodUpdaterTest, TheLevelFoundLastIsServedUntilTheNextSearch) {
    updater->m_intervalOfViewUpdating = 1.0f; // from the next search on
    PastNextSearch();                         // a search has just found level 0
    Place(100.0f);                            // level 1 is drawn from the next frame on
    DisplaceViews();
    Frames(10); // well before the next search
    EXPECT_TRUE(OnWheels("Model"));
    EXPECT_FALSE(OnWheels("ModelLow"));

    Seconds(1.0);
    EXPECT_TRUE(OnWheels("ModelLow")) << "the next search found level 1";
}

TEST_F(LodUpdaterTest, TheLevelsEndRemovesTheUpdaterButNotTheSmoothingOne) {
    // A second car in view with the smoothing updater.
    GameObject& other = BuildCar("Other", CarLivery::Player, {3, 0.7f, 10});
    auto& smoothing = other.AddComponent<FourWheelCarViewUpdater>();
    smoothing.m_viewUpdatingSmoothness = 1.0f;
    smoothing.m_wheelsToUpdateTransforms.emplace_back(
        other.transform().Find("Model/WheelFrontLeft"));
    PastNextSearch();

    LevelStateObserverTestAccess::DeclareLevelEnd(*LevelStateObserver::GetInstance());
    EXPECT_TRUE(Engine::Ref<FourWheelCarWheelsLODUpdater>(updater).IsAbsent());
    DisplaceViews();
    Transform& otherView = *other.transform().Find("Model/WheelFrontLeft");
    otherView.SetPosition(otherView.position() + glm::vec3(0, 3, 0));
    Seconds(0.5);
    EXPECT_FALSE(OnWheels("Model")) << "no view moves after the level's end";
    glm::vec3 position;
    glm::quat rotation;
    other.GetComponent<FourWheelCar>()->Wheels()[0]->GetWorldPose(position, rotation);
    EXPECT_NEAR(glm::distance(otherView.position(), position), 0.0f, 1e-4f)
        << "the smoothing updater goes on";
}

TEST_F(LodUpdaterTest, ValidationRaisesANegativeIntervalToZero) {
    updater->m_intervalOfViewUpdating = -1.0f;
    updater->OnValidate();
    EXPECT_EQ(updater->m_intervalOfViewUpdating, 0.0f);
}

} // namespace
