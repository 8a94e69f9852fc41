// The smoothing wheel view updater: views go to their wheel's position at once and close the
// configured share of the rotation each step; a view serves only the wheel of exactly its name.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "car/four_wheel_car_view_updater.h"
#include "fixture/engine_fixture.h"
#include "platform/physics/wheel_collider.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::FourWheelCarViewUpdater;
using Brimvale::Core::GamePlay::kWheelNames;
using Engine::Transform;

// Degrees between two rotations.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    const float dot = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return 2.0f * std::acos(dot) * Engine::Math::Rad2Deg;
}

// No physics world: the wheels stay at full extension and never spin, so their poses stand still
// and every change of a view is the updater's.
class ViewUpdaterTest : public Testing::EngineTest {
protected:
    // A car whose four views under "Model" are the updater's, in the order of kWheelNames.
    FourWheelCarViewUpdater& LoadCar(float smoothness) {
        FourWheelCarViewUpdater* updater = nullptr;
        LoadScene([&] {
            Engine::GameObject& car = BuildCar("Car", CarLivery::Player, {0, 0.7f, 0});
            updater = &car.AddComponent<FourWheelCarViewUpdater>();
            updater->m_viewUpdatingSmoothness = smoothness;
            for (const char* name : kWheelNames) {
                updater->m_wheelsToUpdateTransforms.emplace_back(
                    car.transform().Find(std::string("Model/") + name));
            }
            carObject = &car;
        });
        Frames(1); // the spawn draw and a first step
        return *updater;
    }
    Transform& View(int index) const {
        return *carObject->transform().Find(std::string("Model/") + kWheelNames[index]);
    }
    const Engine::WheelCollider& Wheel(int index) const {
        return *carObject->GetComponent<FourWheelCar>()->Wheels()[static_cast<size_t>(index)];
    }
    static void Pose(const Engine::WheelCollider& wheel, glm::vec3& position, glm::quat& rotation) {
        wheel.GetWorldPose(position, rotation);
    }

    Engine::GameObject* carObject = nullptr;
};

TEST_F(ViewUpdaterTest, SmoothnessIsTheShareOfTheRotationClosedPerStep) {
    struct Row {
        float smoothness;
        float keptPerStep; // share of the rotation error left after one step
    };
    const Row rows[] = {
        {1.0f, 0.0f},  // copies the wheel
        {0.5f, 0.5f},  // halves the error
        {0.0f, 1.0f},  // never turns
        {2.0f, 0.0f},  // used clamped to 1
        {-1.0f, 1.0f}, // used clamped to 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.smoothness);
        LoadCar(row.smoothness);
        glm::vec3 position;
        glm::quat rotation;
        Pose(Wheel(0), position, rotation);
        // 40 degrees off about the wheel's axle, and half a metre off.
        Transform& view = View(0);
        view.SetPositionAndRotation(
            position + glm::vec3(0.5f, 0.2f, 0.0f),
            rotation * glm::angleAxis(40.0f * Engine::Math::Deg2Rad, glm::vec3(1, 0, 0)));

        for (int step = 1; step <= 2; ++step) {
            Frames(1);
            EXPECT_NEAR(AngleBetween(view.rotation(), rotation),
                        40.0f * std::pow(row.keptPerStep, static_cast<float>(step)), 0.05f)
                << "after step " << step;
            EXPECT_NEAR(glm::distance(view.position(), position), 0.0f, 1e-4f)
                << "positions follow exactly, after step " << step;
        }
    }
}

TEST_F(ViewUpdaterTest, EveryViewGoesToTheWheelOfItsName) {
    LoadCar(1.0f);
    for (int i = 0; i < 4; ++i) {
        View(i).SetPosition(View(i).position() + glm::vec3(0, 3, 0));
    }
    Frames(1);
    for (int i = 0; i < 4; ++i) {
        glm::vec3 position;
        glm::quat rotation;
        Pose(Wheel(i), position, rotation);
        EXPECT_NEAR(glm::distance(View(i).position(), position), 0.0f, 1e-4f) << kWheelNames[i];
    }
}

TEST_F(ViewUpdaterTest, NamesMustMatchExactlyLeadingSpaceAndCaseIncluded) {
    FourWheelCarViewUpdater& updater = LoadCar(1.0f);
    // The front left physics wheel is " Wheel FL": a leading space and two words.
    carObject->GetComponent<FourWheelCar>()->Wheels()[0]->gameObject().SetName(" Wheel FL");
    const char* viewNames[4] = {"Wheel FL", " wheel FL", " Wheel FL", " Wheel FL"};
    std::vector<Transform*> views;
    for (int i = 0; i < 4; ++i) {
        Engine::GameObject& view = Engine::GameObject::Create(viewNames[i]);
        view.transform().SetPosition({100.0f + static_cast<float>(i), 0, 0});
        views.push_back(&view.transform());
    }
    updater.m_wheelsToUpdateTransforms = {views[0], views[1], views[2], views[3]};
    Frames(1);

    glm::vec3 position;
    glm::quat rotation;
    Pose(Wheel(0), position, rotation);
    EXPECT_EQ(views[0]->position(), glm::vec3(100, 0, 0)) << "no leading space: not the wheel";
    EXPECT_EQ(views[1]->position(), glm::vec3(101, 0, 0)) << "other case: not the wheel";
    EXPECT_NEAR(glm::distance(views[2]->position(), position), 0.0f, 1e-4f) << "exact name";
    EXPECT_EQ(views[3]->position(), glm::vec3(103, 0, 0)) << "only the first view of a name";
}

TEST_F(ViewUpdaterTest, ValidationKeepsFourViewSlots) {
    FourWheelCarViewUpdater& updater = LoadCar(1.0f);
    Transform* first = &View(0);
    updater.m_wheelsToUpdateTransforms = {first, &View(1)};
    updater.OnValidate();
    ASSERT_EQ(updater.m_wheelsToUpdateTransforms.size(), 4u);
    EXPECT_EQ(updater.m_wheelsToUpdateTransforms[0].Get(), first) << "leading ones kept";
    EXPECT_TRUE(updater.m_wheelsToUpdateTransforms[3].IsAbsent()) << "new ones empty";

    updater.m_wheelsToUpdateTransforms = {first, first, first, first, first, &View(1)};
    updater.OnValidate();
    ASSERT_EQ(updater.m_wheelsToUpdateTransforms.size(), 4u) << "extra ones dropped";
    EXPECT_EQ(updater.m_wheelsToUpdateTransforms[3].Get(), first);
}

TEST_F(ViewUpdaterTest, AClonedCarMovesItsOwnViews) {
    LoadCar(1.0f);
    Engine::GameObject& copy = Engine::Instantiate(*carObject);
    copy.transform().SetPosition(carObject->transform().position() + glm::vec3(10, 0, 0));
    const glm::vec3 originalView = View(0).position();
    Frames(1);
    Transform* copyView = copy.transform().Find(std::string("Model/") + kWheelNames[0]);
    ASSERT_NE(copyView, nullptr);
    EXPECT_NEAR(glm::distance(View(0).position(), originalView), 0.0f, 1e-4f)
        << "the original's view stays with the original";
    glm::vec3 position;
    glm::quat rotation;
    copy.GetComponent<FourWheelCar>()->Wheels()[0]->GetWorldPose(position, rotation);
    EXPECT_NEAR(glm::distance(copyView->position(), position), 0.0f, 1e-4f);
}

} // namespace
