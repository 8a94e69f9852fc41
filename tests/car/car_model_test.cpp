// The car model: what the rest of the game finds on it by tag, name and structure.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"

#include <gtest/gtest.h>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::CarShape;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::kWheelNames;

// The fixture adds nothing to PhysicsTest; it gives these tests a suite name of their own.
class CarModelTest : public Testing::PhysicsTest {};

// No frame runs here, so the tags, components and wheel views must be in place as soon as the
// scene has loaded.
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
        // The parent of the first renderer decides where the wheel views are looked for. A part
        // placed ahead of it under another parent would send the search by name to the wrong
        // place.
        Engine::Transform* parent = first->transform().parent();
        ASSERT_NE(parent, nullptr);
        const auto wheels = driver->Wheels();
        // Index i picks from both Wheels() and kWheelNames, so the two have to keep the same
        // order.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(wheels[static_cast<size_t>(i)]->name(), kWheelNames[i]);
            Engine::Transform* view = parent->Find(kWheelNames[i]);
            ASSERT_NE(view, nullptr) << kWheelNames[i];
            EXPECT_NE(view->gameObject().GetComponent<Engine::MeshRenderer>(), nullptr);
            // A view and its physics wheel share one name, so finding the name alone doesn't show
            // which of them it was.
            EXPECT_EQ(view->gameObject().GetComponent<Engine::WheelCollider>(), nullptr)
                << "a view, not the physics wheel";
        }
    }
    // Solid colliders add 0, so the number of body colliders can change without touching these
    // counts.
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
    // Summing the channels lets lamps of different hue be compared: (0.9, 0.1, 0.1) and (0.1, 0.1,
    // 0.9) both give 1.1.
    auto brightness = [](Engine::Transform* t) {
        const Engine::Color c =
            t->gameObject().GetComponent<Engine::MeshRenderer>()->material.color;
        return c.r + c.g + c.b;
    };
    std::vector<bool> redBrighter;
    // The samples fall at about 0.26, 0.52, 0.78 and 1.04 s, and the expected answer flips at each
    // of them. Another flash period would move the readings out of this pattern.
    for (int frame = 0; frame < 4; ++frame) {
        Seconds(0.26);
        redBrighter.push_back(brightness(red) > brightness(blue) * 2.0f);
    }
    EXPECT_EQ(redBrighter, (std::vector<bool>{false, true, false, true}));
}

// The four player shapes differ only in their look: the same colliders, mass and wheels, and
// each with the silhouette and the part that names its kind.
TEST_F(CarModelTest, PlayerShapesShareTheChassisAndDifferInLook) {
    struct Shape {
        CarShape shape;
        const char* part; // the part that makes it what it is, or none
    };
    const Shape shapes[] = {
        {CarShape::Hatchback, nullptr},
        {CarShape::SportsCar, "Spoiler"},
        {CarShape::Pickup, "BedFloor"},
        {CarShape::Taxi, "RoofSign"},
    };
    // Holds plain values copied from one car, so the comparisons after the loop need neither that
    // car nor its scene.
    struct Seen {
        std::vector<glm::vec3> colliders; // sizes, then the wheel mounts
        Engine::Bounds look;              // the model's parts in the car's frame
    };
    std::vector<Seen> seen;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(static_cast<int>(shape.shape));
        CarSettings settings;
        settings.shape = shape.shape;
        Engine::GameObject* car = nullptr;
        LoadScene([&] { car = &BuildCar("Car", CarLivery::Player, {0, 0.7f, 0}, settings); });
        Seen s;
        // Sizes and positions go into one list in the order found, so an extra, missing or
        // reordered collider shows as a difference too.
        for (auto* collider : car->GetComponentsInChildren<Engine::BoxCollider>()) {
            s.colliders.push_back(collider->size());
            s.colliders.push_back(collider->transform().localPosition());
        }
        for (const auto& wheel : car->GetComponent<FourWheelCar>()->Wheels()) {
            s.colliders.push_back(wheel->transform().localPosition());
        }
        // The mass fills all three components of a vector, which lets the same list comparison
        // cover it.
        s.colliders.push_back(glm::vec3(car->GetComponent<Engine::Rigidbody>()->mass()));
        const Engine::Transform* model = car->transform().Find("Model");
        // A failed ASSERT leaves the whole test, so the comparisons by index below run only with
        // all four entries in place.
        ASSERT_NE(model, nullptr);
        bool first = true;
        for (auto* filter : model->gameObject().GetComponentsInChildren<Engine::MeshFilter>()) {
            const Engine::Transform& part = filter->transform();
            // Only direct children count, because their local position is already in the model's
            // frame. The prefix test leaves out the wheels, which are the same for every shape.
            if (part.parent() != model || part.name().rfind("Wheel", 0) == 0) {
                continue;
            }
            const Engine::Bounds b = filter->mesh->bounds();
            const glm::vec3 at = part.localPosition();
            // The first part sets the box. Growing a default one instead would mix its initial
            // extent into the result.
            if (first) {
                s.look = Engine::Bounds::FromMinMax(at + b.min(), at + b.max());
                first = false;
            }
            // Two opposite corners are enough to take in an axis-aligned box; for the first part
            // this changes nothing.
            s.look.Encapsulate(at + b.min());
            s.look.Encapsulate(at + b.max());
        }
        if (shape.part != nullptr) {
            EXPECT_NE(model->Find(shape.part), nullptr) << shape.part;
        }
        EXPECT_EQ(model->GetChild(0).name(), "Body") << "the model's first renderer";
        seen.push_back(s);
    }
    // Compared exactly, with the hatchback at index 0 as the reference for the other three.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].colliders, seen[0].colliders) << i;
    }
    // These names follow the order of the shapes array, so a shape inserted there moves them.
    const Engine::Bounds &hatch = seen[0].look, &sports = seen[1].look, &pickup = seen[2].look,
                         &taxi = seen[3].look;
    // Short and tall; low and wide; long; and the taxi's sign on top of a saloon.
    for (const Engine::Bounds* other : {&sports, &pickup, &taxi}) {
        EXPECT_LT(hatch.size().z, other->size().z - 0.5f);
        // Height over length measures how tall a car looks: 1.5 m by 3.5 m gives 0.43, while 1.5 m
        // by 4.5 m gives only 0.33.
        EXPECT_GT(hatch.size().y / hatch.size().z, other->size().y / other->size().z);
    }
    for (const Engine::Bounds* other : {&hatch, &pickup, &taxi}) {
        // The sports car's highest point must lie at least 0.2 below the top of each other shape,
        // so a raised spoiler counts against it.
        EXPECT_LT(sports.max().y, other->max().y - 0.2f);
        EXPECT_GT(sports.size().x, other->size().x);
    }
    EXPECT_GT(pickup.size().z, taxi.size().z);
    EXPECT_GT(taxi.max().y, 0.9f);
}

} // namespace
