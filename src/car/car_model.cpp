/*
 * Assembles a car from CarSettings: a chassis object with rigidbody, colliders and wheel
 * colliders, and under it a "Model" child that holds the visible parts. BuildCar makes the
 * physics, calls BuildLook for the meshes, then hands the wheels and driving values to a
 * FourWheelCar. The two halves meet only through the shared settings, so a change to wheel
 * positions has to be made in both. Police cars also get a trigger box and a light bar, whose
 * flasher swaps the colours at run time.
 */
#include "car/car_model.h"

#include "car/four_wheel_car.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"

namespace Brimvale::Core::GamePlay {

namespace {

// The parent is set without keeping the world pose, so localPosition is read in the parent's frame
// wherever the car stands.
Engine::GameObject& Child(Engine::GameObject& parent, const std::string& name,
                          const glm::vec3& localPosition) {
    Engine::GameObject& child = Engine::GameObject::Create(name);
    child.transform().SetParent(&parent.transform(), false);
    child.transform().SetLocalPosition(localPosition);
    return child;
}

// The wheel sits on its own child at the mount point. The returned reference belongs to that
// child, and BuildCar stores its address in the driver.
Engine::WheelCollider& MakeWheel(Engine::GameObject& car, const char* name, const glm::vec3& mount,
                                 const CarSettings& settings) {
    Engine::WheelCollider& wheel = Child(car, name, mount).AddComponent<Engine::WheelCollider>();
    wheel.SetRadius(settings.wheelRadius);
    wheel.SetSuspensionDistance(settings.suspensionDistance);
    wheel.SetSuspensionSpring({settings.spring, settings.damper});
    wheel.SetFriction(settings.tyreGrip);
    wheel.SetForceAppPointDistance(settings.forceAppPoint);
    return wheel;
}

// Adds the mesh and its renderer to an object that should have neither yet. The renderer is
// returned so that a caller can change the material, as the lights and the taxi sign do.
Engine::MeshRenderer& Look(Engine::GameObject& object, Engine::MeshPtr mesh,
                           const Engine::Color& color) {
    object.AddComponent<Engine::MeshFilter>().mesh = std::move(mesh);
    Engine::MeshRenderer& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.material.color = color;
    renderer.material.flatShading = true;
    return renderer;
}

// Swaps the two halves of a police light bar between bright and dim.
class LightBarFlasher final : public Engine::Cloneable<LightBarFlasher, Engine::Behaviour> {
public:
    void Update() override {
        m_elapsed += Engine::Time::deltaTime();
        if (m_elapsed < period) {
            return;
        }
        // Starts again from zero, so time past the period is dropped and a long frame causes one
        // swap, not several.
        m_elapsed = 0.0f;
        m_redLit = !m_redLit;
        // Each half is tested by itself, so the other goes on flashing if one is missing.
        if (red) {
            red->material.color = m_redLit ? kRed : Dim(kRed);
        }
        if (blue) {
            blue->material.color = m_redLit ? Dim(kBlue) : kBlue;
        }
    }
    Engine::Ref<Engine::MeshRenderer> red;
    Engine::Ref<Engine::MeshRenderer> blue;
    float period = 0.25f;

    static constexpr Engine::Color kRed{1.0f, 0.08f, 0.06f, 1.0f};
    static constexpr Engine::Color kBlue{0.1f, 0.3f, 1.0f, 1.0f};

    // A quarter of each colour channel with alpha kept at 1, so the unlit half is dark but not
    // see-through.
    static Engine::Color Dim(const Engine::Color& c) {
        return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, 1.0f};
    }

private:
    float m_elapsed = 0.0f;
    // Has to agree with the colours BuildLightBar gives at first, red bright and blue dim;
    // otherwise the first swap would show no change.
    bool m_redLit = true;
};

// A box part centred at `at`, and a wedge part standing on its bottom face at `base`.
Engine::MeshRenderer& BoxPart(Engine::GameObject& model, const char* name, const glm::vec3& at,
                              const glm::vec3& size, const Engine::Color& color) {
    return Look(Child(model, name, at), Engine::Primitives::Box(size), color);
}
Engine::MeshRenderer& WedgePart(Engine::GameObject& model, const char* name, const glm::vec3& base,
                                const glm::vec3& size, float frontHeight,
                                const Engine::Color& color) {
    return Look(Child(model, name, base), Engine::Primitives::Wedge(size, frontHeight), color);
}

// The player's car shapes in metres, in the car's frame (origin at the chassis' centre, +z the
// nose). The wheels and colliders are the chassis' own, so only these parts differ; each shape's
// silhouette from the chase camera above and behind is what tells it apart.
void BuildPlayerShape(Engine::GameObject& model, const CarSettings& s) {
    // Each part's height is worked out from the body's top, its centre plus half its height.
    // Changing a body's height or centre means moving what stands on it.
    const Engine::Color& paint = s.playerColor;
    switch (s.shape) {
    case CarShape::Hatchback:
        // Short (3.5 m), the tallest roof (0.92 m) and a cabin that runs to the flat back.
        BoxPart(model, "Body", {0.0f, 0.0f, 0.05f}, {1.7f, 0.6f, 3.5f}, paint);
        // The base is the body's top, 0.6 / 2 = 0.3, and the roof comes to 0.3 + 0.62 = 0.92.
        WedgePart(model, "CabinView", {0.0f, 0.3f, -0.62f}, {1.5f, 0.62f, 2.1f}, 0.32f,
                  s.glassColor);
        break;
    case CarShape::SportsCar:
        // Wide (1.9 m) and low (the roof at 0.5 m), a raked windscreen, a wing on posts.
        BoxPart(model, "Body", {0.0f, -0.06f, 0.0f}, {1.9f, 0.4f, 4.2f}, paint);
        WedgePart(model, "CabinView", {0.0f, 0.14f, -0.35f}, {1.35f, 0.36f, 1.7f}, 0.06f,
                  s.glassColor);
        // The posts reach from the body's top at 0.14 to 0.36, and the wing starts at 0.35, so
        // they overlap by a centimetre and show no gap.
        BoxPart(model, "SpoilerLeft", {-0.6f, 0.25f, -1.9f}, {0.08f, 0.22f, 0.1f}, s.trimColor);
        BoxPart(model, "SpoilerRight", {0.6f, 0.25f, -1.9f}, {0.08f, 0.22f, 0.1f}, s.trimColor);
        BoxPart(model, "Spoiler", {0.0f, 0.38f, -1.95f}, {1.86f, 0.06f, 0.42f}, s.trimColor);
        break;
    case CarShape::Pickup:
        // A tall cab forward and behind it a 1.8 m bed: a dark floor between two side walls and
        // a tailgate, open on top.
        BoxPart(model, "Body", {0.0f, -0.025f, 0.0f}, {1.8f, 0.5f, 4.4f}, paint);
        WedgePart(model, "CabinView", {0.0f, 0.225f, 0.35f}, {1.7f, 0.7f, 1.5f}, 0.45f,
                  s.glassColor);
        // The floor is a thin plate on the body's top at 0.225; the walls start at the same height
        // and rise to 0.575.
        BoxPart(model, "BedFloor", {0.0f, 0.235f, -1.3f}, {1.6f, 0.02f, 1.76f}, s.trimColor);
        BoxPart(model, "BedLeft", {-0.85f, 0.4f, -1.3f}, {0.1f, 0.35f, 1.8f}, paint);
        BoxPart(model, "BedRight", {0.85f, 0.4f, -1.3f}, {0.1f, 0.35f, 1.8f}, paint);
        BoxPart(model, "Tailgate", {0.0f, 0.4f, -2.15f}, {1.8f, 0.35f, 0.1f}, paint);
        break;
    case CarShape::Taxi:
        // A saloon: bonnet, a boxy cabin with a sloped windscreen, boot; a dark band round the
        // sides and the sign on the roof, lit.
        BoxPart(model, "Body", {0.0f, 0.0f, 0.0f}, {1.75f, 0.55f, 4.2f}, paint);
        BoxPart(model, "CabinView", {0.0f, 0.515f, -0.3f}, {1.45f, 0.48f, 1.9f}, s.glassColor);
        WedgePart(model, "Windscreen", {0.0f, 0.275f, 0.65f}, {1.45f, 0.48f, 0.55f}, 0.0f,
                  s.glassColor);
        // Two centimetres wider than the body, so the band stands out by 0.01 m on each side
        // instead of sharing its surface.
        BoxPart(model, "Stripe", {0.0f, 0.1f, 0.0f}, {1.77f, 0.08f, 3.0f}, s.trimColor);
        BoxPart(model, "RoofSign", {0.0f, 0.87f, -0.3f}, {0.8f, 0.22f, 0.34f}, s.taxiSignColor)
            .material.unlit = true;
        break;
    }
}

void BuildLook(Engine::GameObject& car, CarLivery livery, const CarSettings& settings) {
    const bool police = livery == CarLivery::Police;
    Engine::GameObject& model = Child(car, "Model", {0.0f, 0.0f, 0.0f});
    if (police) {
        BoxPart(model, "Body", {0.0f, 0.0f, 0.0f}, settings.bodySize, settings.policeBodyColor);
        // The wedge stands on its bottom face; lift it onto the body.
        WedgePart(model, "CabinView",
                  settings.cabinOffset - glm::vec3(0.0f, settings.cabinSize.y * 0.5f, 0.0f),
                  settings.cabinSize, settings.cabinFrontHeight, settings.policeCabinColor);
    } else {
        BuildPlayerShape(model, settings);
    }

    // How far below its mount a wheel hangs with the car at rest, each spring bearing a quarter of
    // the weight. With 1000 kg, a spring of 35000 and 0.3 m of travel, the spring gives 2452.5 /
    // 35000 = 0.07 m, leaving 0.23 m. The spring setting must not be zero.
    const float restDrop = settings.suspensionDistance -
                           settings.mass * 9.81f / 4.0f / settings.spring; // spring at rest
    const float x = settings.trackHalfWidth;
    const float z = settings.wheelBaseHalf;
    const float y = settings.mountHeight - restDrop;
    // Front left, front right, rear right, rear left, with +z as the nose. BuildCar uses
    // kWheelNames in the same order, so a drawn wheel and its collider share a name under
    // different parents.
    const glm::vec3 mounts[4] = {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}};
    for (int i = 0; i < 4; ++i) {
        Look(Child(model, kWheelNames[i], mounts[i]),
             Engine::Primitives::Cylinder(settings.wheelRadius, settings.tyreWidth, 10),
             settings.tyreColor);
    }

    if (police) {
        // On the cabin's roof, where it is highest (its back half).
        const float top = settings.cabinOffset.y + settings.cabinSize.y * 0.5f +
                          settings.lightSize.y * 0.5f - 0.02f;
        // The bar's centre is half its own height above the roof, less 0.02 m so that it sinks in
        // slightly. A cabin centred at 0.5 and 0.5 high with a light 0.12 high gives 0.5 + 0.25 +
        // 0.06 - 0.02 = 0.79.
        BuildLightBar(model, "LightBar", {0.0f, top, settings.cabinOffset.z - 0.2f}, settings);
    }
}

} // namespace

Engine::GameObject& BuildCar(const std::string& name, CarLivery livery, const glm::vec3& position,
                             const CarSettings& settings) {
    Engine::GameObject& car = Engine::GameObject::Create(name);
    // Other code goes by these tags: DestructHull reports a lost level for "PlayerMain", and
    // TraceMap finds the police by "Cop".
    car.SetTag(livery == CarLivery::Player ? "PlayerMain" : "Cop");
    car.transform().SetPosition(position);

    car.AddComponent<Engine::BoxCollider>().SetSize(settings.bodySize);
    Engine::Rigidbody& body = car.AddComponent<Engine::Rigidbody>();
    body.SetMass(settings.mass);
    body.SetDrag(settings.drag);
    body.SetAngularDrag(settings.angularDrag);
    body.SetCenterOfMass(settings.centerOfMass);

    Engine::GameObject& cabin = Child(car, "Cabin", settings.cabinOffset);
    cabin.AddComponent<Engine::BoxCollider>().SetSize(settings.cabinSize);

    // A second box on the same object, as a trigger. The margin is doubled because size spans both
    // sides: 0.2 adds 0.4 to each dimension and so 0.2 m beyond each face.
    if (livery == CarLivery::Police) {
        Engine::BoxCollider& sensor = car.AddComponent<Engine::BoxCollider>();
        sensor.SetSize(settings.bodySize + glm::vec3(2.0f * settings.sensorMargin));
        sensor.SetIsTrigger(true);
    }
    BuildLook(car, livery, settings);

    const float x = settings.trackHalfWidth;
    const float z = settings.wheelBaseHalf;
    // The plain mount height, without the rest drop BuildLook subtracts: the collider has its own
    // suspension travel, while the drawn wheel is placed where that comes to rest.
    const float y = settings.mountHeight;
    FourWheelCar& driver = car.AddComponent<FourWheelCar>();
    // The motor wheels are the front pair; m_rightWheel and m_leftWheel are the rear pair.
    driver.m_motorLeftWheel = &MakeWheel(car, kWheelNames[0], {-x, y, z}, settings);
    driver.m_motorRightWheel = &MakeWheel(car, kWheelNames[1], {x, y, z}, settings);
    driver.m_rightWheel = &MakeWheel(car, kWheelNames[2], {x, y, -z}, settings);
    driver.m_leftWheel = &MakeWheel(car, kWheelNames[3], {-x, y, -z}, settings);
    driver.m_permanentTorque = settings.permanentTorque;
    driver.m_minAngleOfWheelsRotation = settings.minSteerAngle;
    driver.m_maxAngleOfWheelsRotation = settings.maxSteerAngle;
    driver.m_timeOfStartAccelerating = settings.startBurstSeconds;
    return car;
}

Engine::GameObject& BuildLightBar(Engine::GameObject& model, const std::string& name,
                                  const glm::vec3& at, const CarSettings& settings) {
    Engine::GameObject& bar = Child(model, name, at);
    // Each half is moved out by half its width plus 0.02, which leaves 0.04 m between them. A
    // light 0.4 wide is centred at 0.22 and spans 0.02 to 0.42.
    const float side = settings.lightSize.x * 0.5f + 0.02f; // a dark gap between the halves
    auto light = [&](const char* lightName, float x, const Engine::Color& color) {
        Engine::MeshRenderer& renderer = Look(Child(bar, lightName, {x, 0.0f, 0.0f}),
                                              Engine::Primitives::Box(settings.lightSize), color);
        // Unlit, so the flasher's bright and dim colours do not depend on the scene's lighting.
        renderer.material.unlit = true;
        renderer.material.flatShading = false;
        return &renderer;
    };
    LightBarFlasher& flasher = bar.AddComponent<LightBarFlasher>();
    flasher.red = light("LightRed", -side, LightBarFlasher::kRed);
    flasher.blue = light("LightBlue", side, LightBarFlasher::Dim(LightBarFlasher::kBlue));
    flasher.period = settings.lightBarFlashSeconds;
    return bar;
}

} // namespace Brimvale::Core::GamePlay
