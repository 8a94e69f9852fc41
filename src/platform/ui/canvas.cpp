/*
 * Converts between screen pixels and canvas units: the scale factor comes from the screen size and
 * a reference resolution, and the canvas size is the screen divided by it. Both are worked out on
 * each call, so a resized window needs no notice.
 */
#include "platform/ui/canvas.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace Engine {

const Component* Canvas::drawingCamera() const {
    if (m_renderMode != RenderMode::ScreenSpaceCamera) {
        return nullptr;
    }
    return m_worldCamera.Get();
}

float Canvas::scaleFactor() const {
    // Without a scaler on this very object the default reference and match apply.
    if (const auto* scaler = gameObject().GetComponent<CanvasScaler>()) {
        return CanvasScaler::ScaleFactor(scaler->referenceResolution(),
                                         scaler->matchWidthOrHeight(), Screen::width(),
                                         Screen::height());
    }
    return CanvasScaler::ScaleFactor(CanvasScaler::kReferenceResolution,
                                     CanvasScaler::kDefaultMatch, Screen::width(),
                                     Screen::height());
}

glm::vec2 Canvas::size() const {
    const float factor = scaleFactor();
    return {static_cast<float>(Screen::width()) / factor,
            static_cast<float>(Screen::height()) / factor};
}

bool Canvas::isRootCanvas() const {
    return Ui::RootCanvasOf(gameObject()) == this;
}

void CanvasScaler::SetReferenceResolution(glm::vec2 resolution) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
    // infinity needs the checks that follow.
    if (!(resolution.x >= 1.0f && resolution.y >= 1.0f) || !std::isfinite(resolution.x) ||
        !std::isfinite(resolution.y)) {
        Log::Error("A canvas reference resolution needs at least 1x1 units; the value is ignored");
        return;
    }
    m_referenceResolution = resolution;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    m_match = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : kDefaultMatch;
}

float CanvasScaler::ScaleFactor(glm::vec2 reference, float match, int screenWidth,
                                int screenHeight) {
    // At least one pixel is assumed, since the logarithm of zero would be minus infinity. With a
    // 1080x1920 reference, a 2160x1920 screen gives logs 1 and 0, so match 0 gives factor 2, match
    // 0.5 about 1.41 and match 1 gives 1.
    const float logWidth = std::log2(static_cast<float>(std::max(screenWidth, 1)) / reference.x);
    const float logHeight = std::log2(static_cast<float>(std::max(screenHeight, 1)) / reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

} // namespace Engine
