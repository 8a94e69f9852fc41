// Draws the shop's pictures of the player's cars: each model of the line-up in a studio, seen
// from the front left and a little above, on a transparent background.
//   brimvale_car_pictures <assets folder>
// writes <assets>/cars/car_<index>.png for every car of Scenes::PlayerCarLineUp(). Needs a
// headless GL context (Mesa's software GL will do).

#include "car/car_model.h"
#include "platform/core/core.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_io.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/run/run_systems.h"
#include "scenes/cars/player_cars.h"

#include <cstdio>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace {

// Every value of the studio.
struct StudioValues {
    int width = 480; // pixels: twice the largest size the shop shows a card at on a 540 screen
    int height = 320;
    // The camera at the car's front left, slightly above: the face and one side read, as in a
    // showroom photo. Metres from the car's centre.
    glm::vec3 camera{-5.4f, 2.7f, 4.8f};
    glm::vec3 lookAt{0.0f, -0.1f, 0.0f};
    float fieldOfView = 25.0f; // degrees: a long lens flattens the boxes less than a wide one
    // A high sun from the camera's side, so the faces the camera sees are lit.
    glm::vec3 sunEuler{50.0f, 150.0f, 0.0f};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimvale_car_pictures <assets folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "cars";
    std::filesystem::create_directories(folder);
    const StudioValues values;

    Engine::Runtime runtime;
    std::unique_ptr<Engine::GlContext> context = Engine::GlContext::CreateHeadless();
    if (!context) {
        std::fprintf(stderr, "brimvale_car_pictures: no headless GL context\n");
        return 1;
    }
    // The cars' bodies and wheels expect a world.
    Engine::RunSystems systems(
        runtime, {.parts = Engine::RunSystems::kPhysics | Engine::RunSystems::kRenderer,
                  .context = context.get()});
    Engine::Renderer& renderer = systems.renderer();

    const auto& lineUp = Scenes::PlayerCarLineUp();
    int written = 0;
    for (size_t i = 0; i < lineUp.size(); ++i) {
        Engine::Camera* studio = nullptr;
        runtime.RegisterScene("Studio" + std::to_string(i), static_cast<int>(i), [&, i] {
            Brimvale::Core::GamePlay::BuildCar("Car", Brimvale::Core::GamePlay::CarLivery::Player,
                                               {0.0f, 0.0f, 0.0f}, lineUp[i].settings);
            Engine::GameObject& sun = Engine::GameObject::Create("Sun");
            sun.transform().SetEulerAngles(values.sunEuler);
            sun.AddComponent<Engine::Light>().shadows = false;
            Engine::GameObject& eye = Engine::GameObject::Create("Studio");
            eye.transform().SetPosition(values.camera);
            eye.transform().SetRotation(glm::quatLookAtLH(
                glm::normalize(values.lookAt - values.camera), glm::vec3(0, 1, 0)));
            studio = &eye.AddComponent<Engine::Camera>();
            studio->fieldOfView = values.fieldOfView;
            studio->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
        });
        runtime.LoadSceneNow(static_cast<int>(i));
        const Engine::TexturePtr picture =
            renderer.RenderToTexture(*studio, values.width, values.height);
        const std::string path = (folder / ("car_" + std::to_string(i) + ".png")).string();
        if (picture == nullptr ||
            !Engine::ImageFile::SavePng(path, picture->width(), picture->height(),
                                        picture->pixels())) {
            std::fprintf(stderr, "brimvale_car_pictures: %s not written\n", path.c_str());
            continue;
        }
        std::printf("%s (%s)\n", path.c_str(), lineUp[i].name.c_str());
        ++written;
    }
    runtime.Shutdown();
    return written == static_cast<int>(lineUp.size()) ? 0 : 1;
}
