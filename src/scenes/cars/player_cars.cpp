#include "scenes/cars/player_cars.h"

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::CarSettings;

// Body and cabin proportions stay inside the default wheelbase and track, so the wheels sit
// under every body and the cars handle alike. Colours are saturated and far apart in hue, and
// none is the police cars' white or black.
CarSettings Look(Engine::Color color, glm::vec3 body, glm::vec3 cabin, glm::vec3 cabinOffset,
                 float cabinFrontHeight) {
    CarSettings settings;
    settings.playerColor = color;
    settings.bodySize = body;
    settings.cabinSize = cabin;
    settings.cabinOffset = cabinOffset;
    settings.cabinFrontHeight = cabinFrontHeight;
    return settings;
}

std::vector<PlayerCarModel> MakeLineUp() {
    const CarSettings defaults;
    return {
        // The first car: what a new player drives.
        {"HATCHBACK", defaults},
        // Low and long with a small, raked cabin set back.
        {"SPORTS", Look({1.0f, 0.45f, 0.05f, 1.0f}, {1.8f, 0.45f, 4.1f}, {1.3f, 0.4f, 1.5f},
                        {0.0f, 0.425f, -0.45f}, 0.12f)},
        // A tall cab up front and an open bed behind it.
        {"PICKUP", Look({0.1f, 0.38f, 0.9f, 1.0f}, {1.8f, 0.6f, 4.3f}, {1.55f, 0.6f, 1.3f},
                        {0.0f, 0.6f, 0.55f}, 0.45f)},
        // A saloon in taxi yellow with a long cabin.
        {"TAXI", Look({1.0f, 0.8f, 0.05f, 1.0f}, {1.75f, 0.55f, 4.2f}, {1.45f, 0.5f, 2.3f},
                      {0.0f, 0.525f, -0.15f}, 0.3f)},
        // A box on wheels: the cabin runs nearly the whole length.
        {"VAN", Look({0.55f, 0.2f, 0.8f, 1.0f}, {1.8f, 0.6f, 4.2f}, {1.7f, 0.85f, 3.4f},
                     {0.0f, 0.725f, -0.3f}, 0.6f)},
        // Short and square, a high roof.
        {"JEEP", Look({0.15f, 0.65f, 0.25f, 1.0f}, {1.75f, 0.65f, 3.6f}, {1.55f, 0.6f, 1.9f},
                      {0.0f, 0.625f, -0.35f}, 0.5f)},
    };
}

} // namespace

const std::vector<PlayerCarModel>& PlayerCarLineUp() {
    static const std::vector<PlayerCarModel> lineUp = MakeLineUp();
    return lineUp;
}

std::string PicturePath(int index) {
    return "cars/car_" + std::to_string(index) + ".png";
}

} // namespace Scenes
