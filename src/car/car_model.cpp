#include "car/car_model.h"

#include "car/four_wheel_car.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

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
        Child(cabin, "LightBar", {0.0f, settings.cabinSize.y * 0.5f + 0.08f, 0.0f});
    }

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
