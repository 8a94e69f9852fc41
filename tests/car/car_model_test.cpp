// The car model: what the rest of the game finds on it by tag, name and structure.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::kWheelNames;

class CarModelTest : public Testing::PhysicsTest {};

TEST_F(CarModelTest, PlayerAndPoliceCarsCarryWhatTheGameLooksFor) {
    Engine::GameObject* player = nullptr;
    Engine::GameObject* police = nullptr;
    LoadScene([&] {
        player = &BuildCar("Player", CarLivery::Player, {0, 0.7f, 0});
        police = &BuildCar("Police", CarLivery::Police, {10, 0.7f, 0});
    });
    EXPECT_EQ(player->tag(), "PlayerMain");
    EXPECT_EQ(police->tag(), "Cop");
    for (Engine::GameObject* car : {player, police}) {
        auto* driver = car->GetComponent<FourWheelCar>();
        ASSERT_NE(driver, nullptr);
        EXPECT_NE(car->GetComponent<Engine::Rigidbody>(), nullptr);
        // The wheel views sit beside the model's first renderer, named as the physics wheels.
        auto* first = car->GetComponentInChildren<Engine::MeshRenderer>();
        ASSERT_NE(first, nullptr);
        Engine::Transform* parent = first->transform().parent();
        ASSERT_NE(parent, nullptr);
        const auto wheels = driver->Wheels();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(wheels[static_cast<size_t>(i)]->name(), kWheelNames[i]);
            Engine::Transform* view = parent->Find(kWheelNames[i]);
            ASSERT_NE(view, nullptr) << kWheelNames[i];
            EXPECT_NE(view->gameObject().GetComponent<Engine::MeshRenderer>(), nullptr);
            EXPECT_EQ(view->gameObject().GetComponent<Engine::WheelCollider>(), nullptr)
                << "a view, not the physics wheel";
        }
    }
    int playerTriggers = 0;
    for (auto* collider : player->GetComponents<Engine::Collider>()) {
        playerTriggers += collider->isTrigger() ? 1 : 0;
    }
    int policeTriggers = 0;
    for (auto* collider : police->GetComponents<Engine::Collider>()) {
        policeTriggers += collider->isTrigger() ? 1 : 0;
    }
    EXPECT_EQ(playerTriggers, 0);
    EXPECT_EQ(policeTriggers, 1) << "the police car's contact volume";
}

TEST_F(CarModelTest, PoliceLightBarFlashesRedAndBlueInTurn) {
    Engine::GameObject* police = nullptr;
    LoadScene([&] { police = &BuildCar("Police", CarLivery::Police, {0, 0.7f, 0}); });
    Engine::Transform* red = nullptr;
    Engine::Transform* blue = nullptr;
    for (auto* renderer : police->GetComponentsInChildren<Engine::MeshRenderer>()) {
        if (renderer->name() == "LightRed") {
            red = &renderer->transform();
        } else if (renderer->name() == "LightBlue") {
            blue = &renderer->transform();
        }
    }
    ASSERT_TRUE(red && blue);
    auto brightness = [](Engine::Transform* t) {
        const Engine::Color c =
            t->gameObject().GetComponent<Engine::MeshRenderer>()->material.color;
        return c.r + c.g + c.b;
    };
    std::vector<bool> redBrighter;
    for (int frame = 0; frame < 4; ++frame) {
        Seconds(0.26);
        redBrighter.push_back(brightness(red) > brightness(blue) * 2.0f);
    }
    EXPECT_EQ(redBrighter, (std::vector<bool>{false, true, false, true}));
}

} // namespace
