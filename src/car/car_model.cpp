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

Engine::GameObject& Child(Engine::GameObject& parent, const std::string& name,
                          const glm::vec3& localPosition) {
    Engine::GameObject& child = Engine::GameObject::Create(name);
    child.transform().SetParent(&parent.transform(), false);
    child.transform().SetLocalPosition(localPosition);
    return child;
}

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
        m_elapsed = 0.0f;
        m_redLit = !m_redLit;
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

private:
    static Engine::Color Dim(const Engine::Color& c) {
        return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, 1.0f};
    }
    float m_elapsed = 0.0f;
    bool m_redLit = true;
};

void BuildLook(Engine::GameObject& car, CarLivery livery, const CarSettings& settings) {
    const bool police = livery == CarLivery::Police;
    Engine::GameObject& model = Child(car, "Model", {0.0f, 0.0f, 0.0f});
    Look(Child(model, "Body", {0.0f, 0.0f, 0.0f}), Engine::Primitives::Box(settings.bodySize),
         police ? settings.policeBodyColor : settings.playerColor);
    // The wedge stands on its bottom face; lift it onto the body.
    const glm::vec3 cabinBase =
        settings.cabinOffset - glm::vec3(0.0f, settings.cabinSize.y * 0.5f, 0.0f);
    Look(Child(model, "CabinView", cabinBase),
         Engine::Primitives::Wedge(settings.cabinSize, settings.cabinFrontHeight),
         police ? settings.policeCabinColor : settings.glassColor);

    const float restDrop = settings.suspensionDistance -
                           settings.mass * 9.81f / 4.0f / settings.spring; // spring at rest
    const float x = settings.trackHalfWidth;
    const float z = settings.wheelBaseHalf;
    const float y = settings.mountHeight - restDrop;
    const glm::vec3 mounts[4] = {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}};
    for (int i = 0; i < 4; ++i) {
        Look(Child(model, kWheelNames[i], mounts[i]),
             Engine::Primitives::Cylinder(settings.wheelRadius, settings.tyreWidth, 10),
             settings.tyreColor);
    }

    if (police) {
        const float top = settings.cabinOffset.y + settings.cabinSize.y * 0.5f + 0.06f;
        Engine::GameObject& bar = Child(model, "LightBar", {0.0f, top, settings.cabinOffset.z});
        auto light = [&](const char* name, float side, const Engine::Color& color) {
            Engine::MeshRenderer& renderer =
                Look(Child(bar, name, {side * 0.3f, 0.0f, 0.0f}),
                     Engine::Primitives::Box({0.55f, 0.12f, 0.25f}), color);
            renderer.material.unlit = true;
            renderer.material.flatShading = false;
            return &renderer;
        };
        LightBarFlasher& flasher = bar.AddComponent<LightBarFlasher>();
        flasher.red = light("LightRed", -1.0f, LightBarFlasher::kRed);
        flasher.blue = light("LightBlue", 1.0f, LightBarFlasher::kBlue);
        flasher.period = settings.lightBarFlashSeconds;
    }
}

} // namespace

Engine::GameObject& BuildCar(const std::string& name, CarLivery livery, const glm::vec3& position,
                             const CarSettings& settings) {
    Engine::GameObject& car = Engine::GameObject::Create(name);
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

    if (livery == CarLivery::Police) {
        Engine::BoxCollider& sensor = car.AddComponent<Engine::BoxCollider>();
        sensor.SetSize(settings.bodySize + glm::vec3(2.0f * settings.sensorMargin));
        sensor.SetIsTrigger(true);
    }
    BuildLook(car, livery, settings);

    const float x = settings.trackHalfWidth;
    const float z = settings.wheelBaseHalf;
    const float y = settings.mountHeight;
    FourWheelCar& driver = car.AddComponent<FourWheelCar>();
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

} // namespace Brimvale::Core::GamePlay
