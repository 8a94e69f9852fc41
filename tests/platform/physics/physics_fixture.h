/*
 * Builds small physics scenes for tests: grounds, dynamic boxes and a four-wheeled cart, on top of
 * the engine fixture, with only the physics part of the run systems switched on. The builders are
 * static and create objects in whatever scene is being loaded, so tests call them inside a
 * scene-building function and then step frames. They hand back references or plain pointers into
 * that scene, which must not be used once it is gone. The remaining helpers count logged errors
 * and check that a body's state has no NaN or infinity in it.
 */
#pragma once
// A windowless game with a physics world: the engine fixture plus helpers that build grounds
// and bodies in one line each.

#include "fixture/engine_fixture.h"
#include "platform/core/core.h"
#include "platform/core/grid_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/run/run_systems.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace Testing {

class PhysicsTest : public EngineTest {
protected:
    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kPhysics}};
    // Refers into `systems`, so it has to be declared after it: members are initialised in the
    // order of declaration.
    Engine::PhysicsWorld& physics = systems.physics();

    // A flat grid in x and z, `cells` squares of `spacing` metres a side, centred on the origin,
    // at height 0; triangles clockwise seen from above.
    static Engine::MeshPtr GridMesh(int cells, float spacing) {
        // Half the side length puts the centre on the origin: 20 cells of 1 m give 10, so the grid
        // starts at (-10, -10) and ends at (10, 10).
        const float half = static_cast<float>(cells) * spacing * 0.5f;
        return Engine::GridMesh(cells, cells, spacing, {-half, -half}, "Grid");
    }

    // Without a Rigidbody the ground is static. It sits on the Plane layer, so a ray masked to
    // that layer meets it and skips objects on other layers. The mesh may be null, and may be
    // assigned or replaced later through the collider.
    static Engine::GameObject& MeshGround(const Engine::MeshPtr& mesh,
                                          const std::string& name = "Ground") {
        Engine::GameObject& ground = Engine::GameObject::Create(name);
        ground.SetLayer(Engine::Layers::Plane);
        ground.AddComponent<Engine::MeshCollider>().SetSharedMesh(mesh);
        return ground;
    }

    // A static box whose top face is at `top`.
    static Engine::GameObject& BoxGround(float top, const glm::vec3& size = {100, 2, 100}) {
        Engine::GameObject& ground = Engine::GameObject::Create("BoxGround");
        // The position is the centre of the box: with top 0 and a height of 2 it lies at y = -1.
        ground.transform().SetPosition({0.0f, top - size.y * 0.5f, 0.0f});
        ground.AddComponent<Engine::BoxCollider>().SetSize(size);
        return ground;
    }

    // `position` is the centre, so a box of the default size resting on a ground at height 0 has y
    // = 0.5.
    static Engine::GameObject& DynamicBox(const std::string& name, const glm::vec3& position,
                                          float mass = 1.0f, const glm::vec3& size = {1, 1, 1}) {
        Engine::GameObject& box = Engine::GameObject::Create(name);
        box.transform().SetPosition(position);
        box.AddComponent<Engine::BoxCollider>().SetSize(size);
        box.AddComponent<Engine::Rigidbody>().SetMass(mass);
        return box;
    }

    // A plain cart: a 1000 kg box body with four ray-cast wheels named as the car's wheels.
    struct Cart {
        // Borrowed pointers: the scene's objects own the components, and the cart must not be used
        // after that scene is unloaded.
        Engine::Rigidbody* body = nullptr;
        Engine::WheelCollider* frontLeft = nullptr;
        Engine::WheelCollider* frontRight = nullptr;
        Engine::WheelCollider* rearLeft = nullptr;
        Engine::WheelCollider* rearRight = nullptr;
        std::vector<Engine::WheelCollider*> all() const {
            // Goes round the cart, so the order differs from the fields above: index 2 is the rear
            // right wheel and index 3 the rear left.
            return {frontLeft, frontRight, rearRight, rearLeft};
        }
    };
    static Cart MakeCart(const std::string& name, const glm::vec3& position, float mass = 1000.0f) {
        Engine::GameObject& root = Engine::GameObject::Create(name);
        root.transform().SetPosition(position);
        root.AddComponent<Engine::BoxCollider>().SetSize({1.6f, 0.5f, 3.6f});
        Cart cart;
        cart.body = &root.AddComponent<Engine::Rigidbody>();
        cart.body->SetMass(mass);
        // Lowered by 0.2 m from the middle of the box, which makes the cart harder to tip over.
        cart.body->SetCenterOfMass({0.0f, -0.2f, 0.0f});
        auto wheel = [&](const char* wheelName, float x, float z) {
            Engine::GameObject& object = Engine::GameObject::Create(wheelName);
            // Parented first, since the local position set next is measured from the parent.
            object.transform().SetParent(&root.transform(), false);
            object.transform().SetLocalPosition({x, -0.1f, z});
            auto& w = object.AddComponent<Engine::WheelCollider>();
            w.SetRadius(0.35f);
            w.SetSuspensionDistance(0.3f);
            w.SetSuspensionSpring({35000.0f, 4500.0f});
            w.SetFriction(1.0f);
            w.SetForceAppPointDistance(0.3f);
            // The address of the component itself, not of a local copy, so it stays good after the
            // lambda returns.
            return &w;
        };
        // Negative x is left and positive z is front: the wheels stand 1.6 m apart across and 2.6
        // m apart along the cart.
        cart.frontLeft = wheel("Wheel FL", -0.8f, 1.3f);
        cart.frontRight = wheel("Wheel FR", 0.8f, 1.3f);
        cart.rearLeft = wheel("Wheel RL", -0.8f, -1.3f);
        cart.rearRight = wheel("Wheel RR", 0.8f, -1.3f);
        return cart;
    }

    // Error lines that hold `part` somewhere (object names make up the rest of a line).
    int ErrorsContaining(std::string_view part) const {
        int count = 0;
        for (const Engine::Log::Entry& entry : log.Entries()) {
            // Goes through everything the log holds, so an error from earlier in the same test is
            // counted too.
            count += entry.level == Engine::Log::Level::Error &&
                             entry.text.find(part) != std::string::npos
                         ? 1
                         : 0;
        }
        return count;
    }

    static bool Finite(const glm::vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    static bool Finite(const glm::quat& q) {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    }
    // One NaN or infinite component anywhere in the position, rotation or either velocity makes
    // this false.
    static bool BodyFinite(const Engine::Rigidbody& body) {
        return Finite(body.transform().position()) && Finite(body.transform().rotation()) &&
               Finite(body.velocity()) && Finite(body.angularVelocity());
    }
};

} // namespace Testing
