/*
 * Rebuilds the police arrows and the count on every Update while the chase runs, and hides them
 * otherwise. For each police car still in play it takes a direction on the ground, slides from the
 * player's screen position along it to an inset border, and places a pooled arrow there. The pool
 * only grows, and entries not needed this frame are hidden. BuildPoliceIndicators creates the
 * objects and sets the references Update works with.
 */
#include "hud/police_indicators.h"

#include "car/four_wheel_car.h"
#include "level/level_manager.h"
#include "platform/core/core.h"
#include "platform/render/scene/camera.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_art.h"
#include "scenes/common/ui_pieces.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

namespace Hud {

namespace {

const Engine::Color kNear{0.95f, 0.12f, 0.1f, 1.0f};
const Engine::Color kMid{1.0f, 0.55f, 0.08f, 1.0f};
const Engine::Color kFar{1.0f, 0.85f, 0.15f, 0.9f};

// Falls back to the first camera when none is marked main; null means there is none, and Update
// then hides the arrows.
Engine::Camera* LevelCamera() {
    if (Engine::Camera* camera = Engine::Camera::main()) {
        return camera;
    }
    const auto cameras = Engine::Camera::allCameras();
    return cameras.empty() ? nullptr : cameras.front();
}

// The depth check matters because a point behind the camera can still project into the 0 to 1
// range.
bool OnScreen(const glm::vec3& viewport) {
    return viewport.z > 0.0f && viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f &&
           viewport.y <= 1.0f;
}

} // namespace

// Grows the pool until the index exists. Arrows are anchored at the lower left corner, the origin
// Update measures from. The caller must make sure that arrowsRoot is present.
Engine::Image& PoliceIndicators::ArrowImage(size_t index) {
    while (m_arrows.size() <= index) {
        Engine::GameObject& arrow =
            Scenes::UiPieces::Child(*arrowsRoot, "PoliceArrow" + std::to_string(m_arrows.size()),
                                    {settings.arrowSize, settings.arrowSize}, {0, 0}, {0, 0});
        auto& image = arrow.AddComponent<Engine::Image>();
        image.SetSprite(Engine::UiArt::IconSprite(Engine::UiArt::Icon::Play)); // points right
        image.SetRaycastTarget(false);
        m_arrows.emplace_back(&image);
    }
    return *m_arrows[index];
}

void PoliceIndicators::Update() {
    // Cleared before the early return, so arrows() is empty outside the chase; policeLeft() keeps
    // its last value until the next full pass.
    m_shown.clear();
    const bool chase = levelManager.IsPresent() && levelManager->GameStarted &&
                       !levelManager->Gameover && levelManager->player.IsPresent();
    Engine::Camera* camera = LevelCamera();
    if (arrowsRoot) {
        arrowsRoot->SetActive(chase && camera != nullptr);
    }
    if (countRoot) {
        countRoot->SetActive(chase);
    }
    if (!chase || camera == nullptr || arrowsRoot.IsAbsent()) {
        return;
    }
    const glm::vec3 car = levelManager->player->transform().position();
    // The screen's axes on the ground: what is right and up on the screen, seen from above.
    glm::vec3 up = camera->transform().forward() * glm::vec3(1, 0, 1);
    // A camera looking straight down has no forward part on the ground, and normalizing a zero
    // vector would give NaN; world z stands in as up.
    up = glm::length(up) > 1e-4f ? glm::normalize(up) : glm::vec3(0, 0, 1);
    // A quarter turn of up on the ground: up (0,0,1) gives right (1,0,0).
    const glm::vec3 right(up.z, 0.0f, -up.x);
    const glm::vec3 carOnScreen = camera->WorldToViewportPoint(car);
    const auto* rect = gameObject().GetComponent<Engine::RectTransform>();
    const glm::vec2 size = rect != nullptr ? rect->rect().size() : glm::vec2(1080, 1920);
    // From viewport fractions to canvas units: (0.5, 0.25) on 1080 x 1920 becomes (540, 480).
    const glm::vec2 from = glm::vec2(carOnScreen.x, carOnScreen.y) * size;

    m_policeLeft = 0;
    size_t used = 0;
    for (Engine::GameObject* cop : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
        const glm::vec3 at = cop->transform().position();
        if (at.y < settings.fallenHeight) {
            continue; // swallowed: out of play, no arrow
        }
        // Counted before the on-screen check, so cars in view are part of the total although they
        // get no arrow.
        ++m_policeLeft;
        if (OnScreen(camera->WorldToViewportPoint(at))) {
            continue;
        }
        const glm::vec3 offset = at - car;
        // Taken from the ground offset rather than the projected point, which can come out
        // mirrored for a car behind the camera.
        glm::vec2 direction(glm::dot(offset, right), glm::dot(offset, up));
        // A police car level with the player on the ground has no direction to point in, and
        // normalizing it would fail.
        if (glm::length(direction) < 1e-3f) {
            continue;
        }
        direction = glm::normalize(direction);
        const float distance = glm::length(glm::vec2(offset.x, offset.z));
        const int nearness = distance < settings.nearDistance  ? 0
                             : distance < settings.farDistance ? 1
                                                               : 2;
        // Where the line from the car toward the police car leaves the inset screen.
        const glm::vec2 low(settings.edgeInset), high = size - settings.edgeInset;
        // For each axis, finds how far along the direction the border ahead lies, and keeps the
        // nearer; an axis with almost no movement is skipped to avoid dividing by about zero. With
        // borders at 80 and (1000, 1840), from (540, 480) along (0.6, 0.8), x gives 767 and y
        // 1700, so the arrow lands near (1000, 1093).
        float reach = 1e9f;
        for (int axis = 0; axis < 2; ++axis) {
            if (std::abs(direction[axis]) > 1e-4f) {
                const float side = direction[axis] > 0.0f ? high[axis] : low[axis];
                reach = std::min(reach, (side - from[axis]) / direction[axis]);
            }
        }
        // If the player's car is itself past the border, reach is negative: from x = 1050 heading
        // right it is -50. It is then held at 0 and the clamp brings the arrow back to 1000.
        const glm::vec2 place = glm::clamp(from + direction * std::max(reach, 0.0f), low, high);

        Engine::Image& image = ArrowImage(used++);
        // A pooled arrow may have been hidden in an earlier frame.
        image.gameObject().SetActive(true);
        auto* arrowRect = image.gameObject().GetComponent<Engine::RectTransform>();
        arrowRect->SetAnchoredPosition(place);
        const float scale = nearness == 0 ? 1.0f : nearness == 1 ? 0.8f : 0.6f;
        arrowRect->SetLocalScale({scale, scale, 1.0f});
        // The sprite points right at zero rotation, so the angle from atan2 fits directly:
        // straight up gives 90 degrees.
        image.transform().SetLocalEulerAngles(
            {0.0f, 0.0f, glm::degrees(std::atan2(direction.y, direction.x))});
        image.SetColor(nearness == 0 ? kNear : nearness == 1 ? kMid : kFar);
        m_shown.push_back({direction, nearness});
    }
    // Hides what an earlier frame left over: after five arrows, a frame that needs three switches
    // off entries 3 and 4.
    for (size_t i = used; i < m_arrows.size(); ++i) {
        if (m_arrows[i]) {
            m_arrows[i]->gameObject().SetActive(false);
        }
    }
    if (countText) {
        countText->SetText("POLICE " + std::to_string(m_policeLeft));
    }
}

PoliceIndicators& BuildPoliceIndicators(Engine::GameObject& canvas, LevelManager& manager,
                                        const IndicatorSettings& settings) {
    Engine::GameObject& hud = Scenes::UiPieces::Fill(canvas, "Hud");
    hud.transform().SetAsFirstSibling();
    auto& indicators = hud.AddComponent<PoliceIndicators>();
    indicators.levelManager = &manager;
    indicators.settings = settings;
    indicators.arrowsRoot = &Scenes::UiPieces::Fill(hud, "PoliceArrows");
    // The count: a small dark pill at the top left, inside the lanes the arrows run along the
    // top and left edges, so an arrow never hides it or hides behind it.
    Engine::GameObject& pill =
        Scenes::UiPieces::Child(hud, "PoliceCount", {300, 120}, {310, -220}, {0.0f, 1.0f});
    auto& back = pill.AddComponent<Engine::Image>();
    back.SetSprite(Engine::UiArt::Button(Engine::UiArt::Palette::Grey));
    back.SetType(Engine::ImageType::Sliced);
    back.SetColor({0.2f, 0.22f, 0.3f, 0.85f});
    // Lets touches pass through the pill, so a drag can begin on it.
    back.SetRaycastTarget(false);
    indicators.countRoot = &pill;
    indicators.countText =
        &Scenes::UiPieces::Label(Scenes::UiPieces::Fill(pill, "PoliceCountText"), "POLICE", 48);
    // Both parts start hidden; Update shows them once the chase begins.
    indicators.arrowsRoot->SetActive(false);
    pill.SetActive(false);
    return indicators;
}

} // namespace Hud
