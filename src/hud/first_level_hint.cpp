#include "hud/first_level_hint.h"

#include "car/four_wheel_car.h"
#include "level/level_manager.h"
#include "platform/core/core.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui.h"
#include "scenes/common/ui_pieces.h"

#include <cmath>

namespace Hud {

bool FirstLevelHint::s_ownPitLossPending = false;

namespace {

// A white hand from above, the index finger pointing up, with a soft shadow: a thumb's drag.
Engine::TexturePtr HandPicture() {
    using namespace Engine::Paint;
    static Engine::TexturePtr picture;
    if (picture) {
        return picture;
    }
    Bitmap bitmap(200, 260);
    const Shape hand =
        Union(Union(RoundedBox({100, 175}, {52, 55}, 30), Capsule({92, 40}, {92, 140}, 20)),
              Union(Capsule({150, 150}, {175, 110}, 17), Capsule({135, 130}, {128, 160}, 18)));
    Draw(bitmap, Translate(hand, {6, 8}), Solid({0.05f, 0.06f, 0.12f, 0.35f}), 8.0f);
    Draw(bitmap, hand, Solid(Engine::Color::White()));
    Draw(bitmap, Circle({92, 40}, 12), Solid({0.1f, 0.8f, 0.95f, 1.0f})); // the touch
    picture = bitmap.ToTexture("HintHand");
    return picture;
}

} // namespace

void FirstLevelHint::Start() {
    const bool firstLevel = levelManager.IsPresent() && levelManager->levels == 0;
    m_shown = s_ownPitLossPending ? kStraightenHint : firstLevel ? kSteerHint : "";
    s_ownPitLossPending = false;
    if (line) {
        line->SetText(m_shown);
    }
    if (hintRoot) {
        hintRoot->SetActive(m_shown[0] != '\0');
    }
    if (hand) {
        if (auto* rect = hand->GetComponent<Engine::RectTransform>()) {
            m_handY = rect->anchoredPosition().y;
        }
    }
}

void FirstLevelHint::Update() {
    if (levelManager.IsAbsent()) {
        return;
    }
    // The hand swings right and back from the middle, easing at the ends as a thumb does.
    m_clock += Engine::Time::deltaTime();
    if (hand && hintRoot && hintRoot->activeInHierarchy()) {
        if (auto* rect = hand->GetComponent<Engine::RectTransform>()) {
            const float phase = 6.2831853f * m_clock / settings.dragSeconds;
            rect->SetAnchoredPosition({settings.dragWidth * std::sin(phase), m_handY});
        }
    }
    // Watch how the attempt ends: a wreck while the car was sinking is its own pit.
    if (m_decided) {
        return;
    }
    if (levelManager->player.IsPresent()) {
        m_lastCarHeight = levelManager->player->transform().position().y;
        m_carSeen = true;
    }
    if (levelManager->Gameover && levelManager->GameStarted) {
        m_decided = true;
        s_ownPitLossPending = levelManager->lastOutcome() == 1 && m_carSeen &&
                              m_lastCarHeight < settings.sinkingHeight;
    }
}

FirstLevelHint& BuildFirstLevelHint(Engine::GameObject& startMenu, LevelManager& manager,
                                    const HintSettings& settings) {
    using Scenes::UiPieces::Child;
    Engine::GameObject& holder = Child(startMenu, "HintPanel", {1000, 440}, {0, 920}, {0.5f, 0.0f});
    // The behaviour stays awake through the chase, away from the menu it hides, to see how the
    // attempt ends.
    auto& hint = Engine::GameObject::Create("FirstLevelHint").AddComponent<FirstLevelHint>();
    hint.levelManager = &manager;
    hint.settings = settings;
    hint.hintRoot = &holder;
    // The line on a dark pill, so it reads over the ground.
    Engine::GameObject& pill = Child(holder, "HintLine", {1000, 130}, {0, 65}, {0.5f, 0.0f});
    auto& back = pill.AddComponent<Engine::Image>();
    back.SetSprite(Engine::UiArt::Button(Engine::UiArt::Palette::Grey));
    back.SetType(Engine::ImageType::Sliced);
    back.SetColor({0.12f, 0.14f, 0.22f, 0.85f});
    back.SetRaycastTarget(false);
    hint.line = &Scenes::UiPieces::Label(Scenes::UiPieces::Fill(pill, "HintText"), "", 42);
    Engine::GameObject& hand = Child(holder, "HintHand", {200, 260}, {0, 280}, {0.5f, 0.0f});
    auto& picture = hand.AddComponent<Engine::RawImage>();
    picture.SetTexture(HandPicture());
    picture.SetRaycastTarget(false);
    hint.hand = &hand;
    return hint;
}

} // namespace Hud
