/*
 * Gives a finished car its plain second model, the LODGroup that switches between the two, and the
 * updaters for its visible wheels. AddCarDetailLevels looks up "Model" by name, has BuildLowModel
 * copy colours and resting places from it, and then lists each model's renderers as one level.
 * Parts are matched by name throughout, with kWheelNames shared by both models. So "Model" and its
 * parts must be in place, painted and positioned, before AddCarDetailLevels or AddSmoothWheelViews
 * runs.
 */
#include "scenes/pieces/car_views.h"

#include "car/four_wheel_car_view_updater.h"
#include "car/four_wheel_car_wheels_lod_updater.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/scene/lod_group.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"

#include <string>
#include <utility>
#include <vector>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::kWheelNames;

Engine::MeshRenderer& Part(Engine::GameObject& parent, const char* name, const glm::vec3& at,
                           Engine::MeshPtr mesh, const Engine::Color& color) {
    Engine::GameObject& part = Engine::GameObject::Create(name);
    part.transform().SetParent(&parent.transform(), false);
    part.transform().SetLocalPosition(at);
    part.AddComponent<Engine::MeshFilter>().mesh = std::move(mesh);
    auto& renderer = part.AddComponent<Engine::MeshRenderer>();
    renderer.material.color = color;
    renderer.material.flatShading = true;
    return renderer;
}

// The list is taken once, when this is called: a renderer added under the model later belongs to
// no level, so a model must be complete first.
std::vector<Engine::Ref<Engine::Drawable>> Renderers(const Engine::GameObject& model) {
    std::vector<Engine::Ref<Engine::Drawable>> renderers;
    for (Engine::MeshRenderer* renderer :
         model.GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        renderers.emplace_back(renderer);
    }
    return renderers;
}

// The plain model: the full one's proportions in two boxes and four low wheels, in the body
// colour of the full model, and its light bar if it has one.
Engine::GameObject& BuildLowModel(Engine::GameObject& car, const Engine::GameObject* fullModel,
                                  const CarSettings& carSettings,
                                  const CarDetailSettings& settings) {
    // The settings' colours are only the fallback. A colour read from the full model's own
    // material wins, so a car repainted after its build does not change colour when the level
    // switches.
    Engine::Color body = carSettings.playerColor;
    Engine::Color cabin = carSettings.glassColor;
    if (fullModel != nullptr) {
        if (const Engine::Transform* view = fullModel->transform().Find("Body")) {
            if (const auto* look = view->gameObject().GetComponent<Engine::MeshRenderer>()) {
                body = look->material.color;
            }
        }
        if (const Engine::Transform* view = fullModel->transform().Find("CabinView")) {
            if (const auto* look = view->gameObject().GetComponent<Engine::MeshRenderer>()) {
                cabin = look->material.color;
            }
        }
    }
    Engine::GameObject& model = Engine::GameObject::Create("ModelLow");
    model.transform().SetParent(&car.transform(), false);
    Part(model, "BodyLow", {0.0f, 0.0f, 0.0f}, Engine::Primitives::Box(carSettings.bodySize), body);
    Part(model, "CabinLow", carSettings.cabinOffset, Engine::Primitives::Box(carSettings.cabinSize),
         cabin);
    for (int i = 0; i < 4; ++i) {
        // Where the full model's view of this wheel rests, so both levels agree before the first
        // update.
        glm::vec3 at{0.0f};
        // A wheel view that is not found leaves this wheel at the model's origin, without a log
        // entry here. The position is relative to the full model and is reused under the low one,
        // so it fits only while both models sit alike on the car.
        if (fullModel != nullptr) {
            if (const Engine::Transform* view = fullModel->transform().Find(kWheelNames[i])) {
                at = view->localPosition();
            }
        }
        Part(model, kWheelNames[i], at,
             Engine::Primitives::Cylinder(carSettings.wheelRadius, carSettings.tyreWidth,
                                          settings.lowWheelSegments),
             carSettings.tyreColor);
    }
    // The red and blue flash is what tells police from anything else at a glance, so the plain
    // model keeps the light bar, at the same place and size.
    if (fullModel != nullptr) {
        if (const Engine::Transform* bar = fullModel->transform().Find("LightBar")) {
            Brimvale::Core::GamePlay::BuildLightBar(model, "LightBarLow", bar->localPosition(),
                                                    carSettings);
        }
    }
    return model;
}

} // namespace

Engine::LODGroup& AddCarDetailLevels(Engine::GameObject& car, const CarSettings& carSettings,
                                     const CarDetailSettings& settings) {
    const Engine::Transform* full = car.transform().Find("Model");
    if (full == nullptr) {
        Engine::Log::Error("The car " + car.name() +
                           " has no \"Model\" for its full level of detail; it gets the plain one");
    }
    const Engine::GameObject* fullModel = full != nullptr ? &full->gameObject() : nullptr;
    Engine::GameObject& low = BuildLowModel(car, fullModel, carSettings, settings);

    auto& group = car.AddComponent<Engine::LODGroup>();
    std::vector<Engine::LOD> lods;
    if (fullModel != nullptr) {
        // With the default settings a car covering 12 % of the screen's height gets this level,
        // one at 5 % the plain level, and one at 1 % neither. Without a full model the plain level
        // is the first, so it also serves above 10 %.
        lods.push_back({settings.fullDetailFrom, Renderers(*fullModel)});
    }
    lods.push_back({settings.lowDetailFrom, Renderers(low)});
    group.SetLODs(std::move(lods));
    return group;
}

Brimvale::Core::GamePlay::FourWheelCarViewUpdater& AddSmoothWheelViews(Engine::GameObject& car,
                                                                       float smoothness) {
    auto& updater = car.AddComponent<Brimvale::Core::GamePlay::FourWheelCarViewUpdater>();
    updater.m_viewUpdatingSmoothness = smoothness;
    const Engine::Transform* model = car.transform().Find("Model");
    for (const char* name : kWheelNames) {
        Engine::Transform* view = model != nullptr ? model->Find(name) : nullptr;
        if (view == nullptr) {
            Engine::Log::Error("The car " + car.name() + " has no wheel view " + name);
        }
        // An entry is added even for a missing view, so entry i stays wheel i of kWheelNames.
        // Skipping a missing second wheel would move the third and fourth up one place.
        updater.m_wheelsToUpdateTransforms.emplace_back(view);
    }
    return updater;
}

Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater&
AddDetailLevelWheelViews(Engine::GameObject& car, float intervalSeconds) {
    // Only the interval is set here; no wheel views are handed over, unlike in
    // AddSmoothWheelViews, which fixes them to those under "Model".
    auto& updater = car.AddComponent<Brimvale::Core::GamePlay::FourWheelCarWheelsLODUpdater>();
    updater.m_intervalOfViewUpdating = intervalSeconds;
    return updater;
}

} // namespace Scenes
