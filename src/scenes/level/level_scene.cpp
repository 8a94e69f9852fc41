#include "scenes/level/level_scene.h"

#include "ai/police.h"
#include "camera/player_car_seeker.h"
#include "car/four_wheel_car.h"
#include "effects/destroy_me.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "level/level_telemetry.h"
#include "level/police_start_delay.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/zone_of_death.h"
#include "platform/core/core.h"
#include "platform/physics/collider.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/particle_system.h"
#include "platform/ui/ui.h"
#include "scenes/flow/flow_ui.h"
#include "scenes/level/end_panel_reveal.h"
#include "scenes/level/level_pictures.h"
#include "scenes/pieces/car_views.h"
#include "scenes/sound/sound_pieces.h"

#include <cmath>
#include <string>
#include <vector>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::FourWheelCar;
using Engine::UiArt::Palette;

void RegisterExplosion(const LevelValues& values) {
    Engine::Resources::Register(kExplosionTemplate, [values](Engine::GameObject& root) {
        root.SetName("Explosion");
        auto addChild = [&root](const std::string& name) -> Engine::GameObject& {
            Engine::GameObject& child = Engine::GameObject::Create(name);
            child.transform().SetParent(&root.transform(), false);
            return child;
        };
        // The fire: a quick additive burst of orange and yellow.
        auto& fire = addChild("Fire").AddComponent<Engine::ParticleSystem>();
        fire.main.duration = 0.3f;
        fire.main.loop = false;
        fire.main.startLifetime = 0.7f;
        fire.main.startSpeed = 9.0f;
        fire.main.startSize = 2.2f;
        fire.main.startColor = {1.0f, 0.62f, 0.15f, 1.0f};
        fire.main.gravityModifier = -0.2f; // hot: rises a little
        fire.emission.rateOverTime = 0.0f;
        fire.emission.burstCount = values.fireParticles;
        fire.shape.angle = 80.0f;
        fire.shape.radius = 1.0f;
        fire.blend = Engine::ParticleSystem::Blend::Additive;
        fire.colorOverLifetime.enabled = true;
        Engine::Gradient flame;
        flame.SetKeys({{{1.0f, 0.9f, 0.35f, 1.0f}, 0.0f}, {{1.0f, 0.35f, 0.05f, 1.0f}, 1.0f}},
                      {{1.0f, 0.0f}, {0.0f, 1.0f}});
        fire.colorOverLifetime.color = Engine::MinMaxGradient::FromGradient(flame);
        fire.sizeOverLifetime.enabled = true;
        fire.sizeOverLifetime.start = 0.6f;
        fire.sizeOverLifetime.end = 1.4f;
        // The smoke: grey puffs that grow and fade for the rest of the effect.
        auto& smoke = addChild("Smoke").AddComponent<Engine::ParticleSystem>();
        smoke.main.duration = 0.5f;
        smoke.main.loop = false;
        smoke.main.startLifetime = values.explosionSeconds - 0.5f;
        smoke.main.startSpeed = 3.0f;
        smoke.main.startSize = 2.5f;
        smoke.main.startColor = {0.45f, 0.45f, 0.47f, 0.8f};
        smoke.main.gravityModifier = -0.08f;
        smoke.emission.rateOverTime = 0.0f;
        smoke.emission.burstCount = values.smokeParticles;
        smoke.shape.angle = 60.0f;
        smoke.shape.radius = 1.5f;
        smoke.colorOverLifetime.enabled = true;
        Engine::Gradient fade;
        fade.SetKeys({{Engine::Color::White(), 0.0f}, {Engine::Color::White(), 1.0f}},
                     {{0.9f, 0.0f}, {0.0f, 1.0f}});
        smoke.colorOverLifetime.color = Engine::MinMaxGradient::FromGradient(fade);
        smoke.sizeOverLifetime.enabled = true;
        smoke.sizeOverLifetime.start = 0.7f;
        smoke.sizeOverLifetime.end = 2.5f;
        root.AddComponent<destroyMe>().deathtimer = values.explosionSeconds;
    });
}

struct Ui {
    Engine::GameObject* canvas = nullptr;
    Engine::Button* shop = nullptr;
    Engine::Button* start = nullptr;
    Engine::Button* home = nullptr;
    Engine::Text* levelText = nullptr;
    Engine::GameObject* startMenu = nullptr;
    Engine::GameObject* panel = nullptr;
    Engine::Button* panelButton = nullptr;
    Engine::RawImage* panelButtonImage = nullptr;
    Engine::RawImage* endImage = nullptr;
};

// Start menu: "Level N" large, a big start button, small shop and home buttons under it. End
// panel (hidden until the level is decided): a dimmed screen, the end picture and the button in
// the lower half, so the car and what caught it stay in view in the upper middle; it pops in a
// moment after the level is decided, once the player has seen the blast or the arrest.
Ui BuildUi() {
    using FlowUi::Child;
    Ui ui;
    Engine::GameObject& canvas = Engine::GameObject::Create("Canvas");
    canvas.AddComponent<Engine::RectTransform>();
    canvas.AddComponent<Engine::Canvas>();
    canvas.AddComponent<Engine::CanvasScaler>();
    canvas.AddComponent<Engine::GraphicRaycaster>();
    ui.canvas = &canvas;

    ui.startMenu = &FlowUi::Fill(canvas, "StartMenu");
    // The label changes with the level: a plain bold text on a light card reads on any ground
    // (a shadow copy would keep the old number).
    Engine::GameObject& card =
        Child(*ui.startMenu, "LevelCard", {760, 250}, {0, -300}, {0.5f, 1.0f});
    auto& cardLook = card.AddComponent<Engine::Image>();
    cardLook.SetSprite(Engine::UiArt::Panel());
    cardLook.SetType(Engine::ImageType::Sliced);
    cardLook.SetRaycastTarget(false);
    ui.levelText =
        &FlowUi::Label(FlowUi::Fill(card, "LevelText"), "Level", 140, {0.12f, 0.14f, 0.25f, 1.0f});
    ui.start = &FlowUi::FaceButton(*ui.startMenu, "StartButton",
                                   {.palette = Palette::Green,
                                    .label = "START",
                                    .fontSize = 96,
                                    .hasIcon = true,
                                    .icon = Engine::UiArt::Icon::Play,
                                    .iconSize = 130.0f,
                                    .iconInset = 120.0f},
                                   {640, 230}, {0, 560}, {0.5f, 0.0f});
    const FlowUi::ButtonLook small{.palette = Palette::Blue, .hasIcon = true, .iconSize = 100.0f};
    FlowUi::ButtonLook shopLook = small;
    shopLook.icon = Engine::UiArt::Icon::Shop;
    FlowUi::ButtonLook homeLook = small;
    homeLook.icon = Engine::UiArt::Icon::Home;
    homeLook.palette = Palette::Purple;
    ui.shop = &FlowUi::FaceButton(*ui.startMenu, "ShopButton", shopLook, {180, 180}, {-170, 320},
                                  {0.5f, 0.0f});
    ui.home = &FlowUi::FaceButton(*ui.startMenu, "HomeButton", homeLook, {180, 180}, {170, 320},
                                  {0.5f, 0.0f});

    ui.panel = &FlowUi::Fill(canvas, "WinLosePanel");
    auto& dim = ui.panel->AddComponent<Engine::Image>();
    dim.SetColor({0.02f, 0.03f, 0.08f, 0.45f});
    Engine::GameObject& picture = Child(*ui.panel, "EndPicture", {900, 560}, {0, -140});
    ui.endImage = &picture.AddComponent<Engine::RawImage>();
    ui.endImage->SetRaycastTarget(false);
    Engine::GameObject& button = Child(*ui.panel, "NextButton", {640, 200}, {0, -600});
    ui.panelButtonImage = &button.AddComponent<Engine::RawImage>();
    ui.panelButton = &button.AddComponent<Engine::Button>();
    ui.panel->AddComponent<EndPanelReveal>();
    ui.panel->SetActive(false);
    return ui;
}

} // namespace

CarSettings PlayerCarSettings(const LevelValues& values, const PlayerCarLook& look) {
    CarSettings settings = values.playerCar;
    settings.playerColor = look.body;
    settings.shape = look.shape;
    return settings;
}

LevelValues::LevelValues() {
    plane.spacing = trail.planeVertexSpacing;
    // m a side: the plane piece's 400 m around the spawn area and 40 m more on every side, so
    // the chase camera, 60 m behind a car spawned at the area's edge, still looks at ground, and
    // a player who heads out has three seconds more to turn back.
    const float extent = 480.0f;
    plane.minX -= 40.0f;
    plane.minZ -= 40.0f;
    plane.cellsX = static_cast<int>(std::lround(extent / plane.spacing));
    plane.cellsZ = plane.cellsX;
    plane.holesDepth = trail.holesDepth;

    using Brimvale::Core::GamePlay::CarShape;
    playerCars = {{
        {"Hatchback", {0.86f, 0.12f, 0.1f, 1.0f}, CarShape::Hatchback},
        {"SportsCar", {0.1f, 0.35f, 0.92f, 1.0f}, CarShape::SportsCar},
        {"Pickup", {0.15f, 0.62f, 0.22f, 1.0f}, CarShape::Pickup},
        {"Taxi", {0.98f, 0.76f, 0.1f, 1.0f}, CarShape::Taxi},
    }};
    // Player cars grip 4 g and drive 1500 N*m (about 24 m/s on a straight): a full turn keeps
    // its speed better, so a loop closes sooner (a 26 m circle 4.8 s after the drag, 5.6 s at 3 g
    // and 1250 N*m; a 34 m one 5.4 s instead of 6.7; an 18 m one 4.4 s), and the car in a turn
    // (13 to 18 m/s) is not slower than the police on a straight.
    playerCar.tyreGrip = 4.0f;
    playerCar.permanentTorque = 1500.0f;
    // The police are slower than the player (800 N*m: about 12 m/s on a straight): they close in
    // on a car that circles, never on one that drives straight away, and keep up with one that
    // turns back to meet them.
    policeCar.permanentTorque = 800.0f;
    // No start burst for the police: the player's 1.5 s takes it to about 16 m/s while a police
    // car that spawned beside it pulls away at a walk, so nobody is arrested before they can
    // steer (with a 1.5 s burst, 28 of 200 first attempts were lost within 5 s of START; without
    // it, 3; with the police waiting a second too, none).
    policeCar.startBurstSeconds = 0.0f;
}

void BuildLevel() {
    BuildLevel(LevelValues{});
}

void PrepareLevel() {
    PreparePlayPlaneSurface(LevelValues{}.plane);
}

// Set-up order. The engine sets the scene up object by object in this order (creation, then
// enabling), which is what keeps the level manager and the observer agreeing:
//  1. the touch observer, before the interactor subscribes to it;
//  2. the plane, before the observer and the zone read its collider's box;
//  3. the level state observer: enabled before anything asks for it, so every GetInstance()
//     of the scene (interactor, level manager, police, trail, camera follower) gets this one,
//     and no second observer is ever made on demand;
//  4. the interactor, already holding the chosen car as its configured value (the observer
//     reads it when it is enabled, before the level manager could write it);
//  5. the UI, then the level manager: it takes the observer, switches off the cars not
//     chosen (they are made after it, so they never wake) and writes the same car into the
//     interactor;
//  6. the cars, the zone of death, the camera follower, the telemetry, the sounds.
void BuildLevel(const LevelValues& values) {
    RegisterExplosion(values);
    const Engine::Template* explosion = Engine::Resources::Load(kExplosionTemplate);

    Engine::GameObject& sun = Engine::GameObject::Create("Sun");
    sun.transform().SetEulerAngles(values.sunAngles);
    sun.AddComponent<Engine::Light>();

    Engine::GameObject::Create("TouchInput")
        .AddComponent<Brimvale::Core::UserInput::OneTouchObserver>();
    BuildPlayPlane(values.plane);
    BuildWorldEdge(values.plane, values.edge);
    Engine::GameObject::Create("LevelStateObserver")
        .AddComponent<Brimvale::Core::GamePlay::LevelStateObserver>();
    auto& interactor = Engine::GameObject::Create("CarInteractor")
                           .AddComponent<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    interactor.m_intensityOfCarInteracting = values.steeringGain;
    interactor.m_weaknessOfCarInteracting = values.steeringWeakness;

    const Ui ui = BuildUi();
    auto& manager = Engine::GameObject::Create("LevelManager").AddComponent<LevelManager>();
    manager.Shop = ui.shop;
    manager.StartClick = ui.start;
    manager.levelText = ui.levelText;
    manager.StartMenu = ui.startMenu;
    manager.WinLosePanel = ui.panel;
    manager.WinLoseButton = ui.panelButton;
    manager.HomeButton = ui.home;
    manager.WinLoseButtonImage = ui.panelButtonImage;
    manager.WinLoseImage = ui.endImage;
    manager.LevelEndImages = LevelPictures::EndPictures();
    manager.WinLoseButtonImages = LevelPictures::ButtonPictures();
    Hud::BuildPoliceIndicators(*ui.canvas, manager, values.indicators);
    Hud::BuildFirstLevelHint(*ui.startMenu, manager, values.hint);

    // Placed where the first check finds them on the plane; each takes a random spot before its
    // first frame.
    const float midX = values.plane.minX + values.plane.cellsX * values.plane.spacing * 0.5f;
    const float midZ = values.plane.minZ + values.plane.cellsZ * values.plane.spacing * 0.5f;
    std::vector<FourWheelCar*> players;
    for (size_t i = 0; i < values.playerCars.size(); ++i) {
        const PlayerCarLook& look = values.playerCars[i];
        const CarSettings settings = PlayerCarSettings(values, look);
        Engine::GameObject& car =
            BuildCar(look.name, CarLivery::Player,
                     {midX + 8.0f * static_cast<float>(i), 0.7f, midZ}, settings);
        auto* driver = car.GetComponent<FourWheelCar>();
        driver->m_destructParticles = explosion;
        AddSmoothWheelViews(car, values.wheelViewSmoothness);
        Brimvale::Core::GamePlay::BuildDestructingTrail(car.transform(), values.trail);
        manager.PlayerCars.emplace_back(car);
        players.push_back(driver);
    }
    // What the scene's editor would hold: the stored choice, read as the level manager reads it.
    interactor.m_carToInteractWith = players[static_cast<size_t>(
        LevelManager::StoredPlayerCarIndex(static_cast<int>(players.size()), false))];

    // Waiting police stand without torque until the delay gives it to them.
    CarSettings policeCar = values.policeCar;
    if (values.policeWaitSeconds > 0.0f) {
        auto& delay = Engine::GameObject::Create("PoliceStartDelay")
                          .AddComponent<Brimvale::Core::GamePlay::PoliceStartDelay>();
        delay.levelManager = &manager;
        delay.seconds = values.policeWaitSeconds;
        delay.permanentTorque = policeCar.permanentTorque;
        policeCar.permanentTorque = 0.0f;
    }
    for (int i = 0; i < values.policeCount; ++i) {
        Engine::GameObject& car =
            BuildCar("PoliceCar" + std::to_string(i), CarLivery::Police,
                     {midX - 10.0f * static_cast<float>(i + 1), 0.7f, midZ + 30.0f}, policeCar);
        car.GetComponent<FourWheelCar>()->m_destructParticles = explosion;
        AddCarDetailLevels(car, values.policeCar);
        AddDetailLevelWheelViews(car, values.lodSearchInterval);
        auto& police = car.AddComponent<Brimvale::Core::GamePlay::AI::Police>();
        police.m_intervalOfRecheckingPlayerPosition = values.policeRecheck;
        police.m_forwardFollowMultiplayer = values.policeAhead;
    }

    const float deepestFloor = -2.0f * values.plane.holesDepth;
    const float bottom = deepestFloor - values.triggerBottomBelowFloors;
    Engine::GameObject& zone = Engine::GameObject::Create("ZoneOfDeath");
    zone.transform().SetPosition({midX, (values.triggerTop + bottom) * 0.5f, midZ});
    auto& volume = zone.AddComponent<Engine::BoxCollider>();
    volume.SetSize({values.plane.cellsX * values.plane.spacing + 2.0f * values.triggerMargin,
                    values.triggerTop - bottom,
                    values.plane.cellsZ * values.plane.spacing + 2.0f * values.triggerMargin});
    volume.SetIsTrigger(true);
    zone.AddComponent<Brimvale::Core::GamePlay::ZoneOfDeath>();

    Engine::GameObject& follower = Engine::GameObject::Create("CameraFollower");
    follower.transform().SetPosition(glm::vec3(midX, 0.0f, midZ) + values.cameraOffset);
    follower.transform().SetEulerAngles({values.cameraPitch, 0.0f, 0.0f});
    follower.SetTag("MainCamera"); // what the HUD and the drivers project through
    auto& camera = follower.AddComponent<Engine::Camera>();
    camera.fieldOfView = values.cameraFieldOfView;
    camera.backgroundColor = values.edge.haze;
    auto& seeker = follower.AddComponent<Brimvale::Core::GamePlay::PlayerCarSeeker>();
    seeker.m_bias = values.cameraOffset;
    seeker.m_speedOfSeeking = values.cameraFollow;

    Engine::GameObject::Create("LevelTelemetry")
        .AddComponent<Brimvale::Core::GamePlay::LevelTelemetry>()
        .levelManager = &manager;
    AddLevelSounds(manager);
}

} // namespace Scenes
