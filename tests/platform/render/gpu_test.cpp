// Frames drawn on Mesa's software GL through a headless context, read back pixel by pixel.
// Skipped where no headless GL context can be made.

#include "fixture/gl_required.h"
#include "platform/core/grid_mesh.h"
#include "platform/input/input.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_io.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/particle_system.h"
#include "render_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <unistd.h>

namespace Testing {
namespace {

using Engine::Color;
using Engine::GlContext;

GlContext* SharedContext() {
    static std::unique_ptr<GlContext> context =
        GlContext::HeadlessAvailable() ? GlContext::CreateHeadless(540, 960) : nullptr;
    return context.get();
}

bool HasError(const Engine::Log::Capture& log, const std::string& part) {
    for (const auto& entry : log.Entries()) {
        if (entry.level == Engine::Log::Level::Error &&
            entry.text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct Rgb {
    int r, g, b;
};

// A 200 m grid at 1 m with a 1 m dip round `dip`, the normals left to the renderer (it works
// them out, round moved vertices too): a level's plane after a hole.
Engine::MeshPtr DippedGrid(glm::vec2 dip) {
    Engine::MeshPtr mesh = Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big");
    std::vector<glm::vec3> vertices = mesh->vertices();
    for (glm::vec3& v : vertices) {
        if (glm::distance(glm::vec2(v.x, v.z), dip) < 1.5f) {
            v.y -= 1.0f;
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetNormals({});
    return mesh;
}

class GpuTest : public RenderTest {
protected:
    GpuTest() : RenderTest(SharedContext()) {}
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_GL(SharedContext() != nullptr);
        Engine::Screen::SetSize(540, 960);
    }
    void TearDown() override {
        RenderTest::TearDown();
        for (const auto& entry : log.Entries()) {
            EXPECT_EQ(entry.text.find("GL error"), std::string::npos) << entry.text;
        }
    }
    // x from the left, y from the bottom, as screen points are.
    Rgb Pixel(const std::vector<std::uint8_t>& frame, int x, int y) const {
        const int row = renderer.height() - 1 - y;
        const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(renderer.width()) +
                           static_cast<size_t>(x)) *
                          4;
        return {frame[at], frame[at + 1], frame[at + 2]};
    }
    Rgb PixelAt(const glm::vec3& world) {
        const glm::vec3 screen = Engine::Camera::main()->WorldToScreenPoint(world);
        return Pixel(renderer.ReadPixels(), static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    static int Brightness(const Rgb& c) { return c.r + c.g + c.b; }
};

TEST_F(GpuTest, ALitCubeShowsItsColourAgainstTheBackground) {
    Engine::Camera* camera = nullptr;
    LoadScene([&] {
        AddCube({0, 0, 0}, MakeCube(2.0f), {0.9f, 0.1f, 0.1f, 1.0f});
        camera = &AddCamera({0, 0, -5}, {0, 0, 0});
        AddSun({50, -30, 0});
    });
    Frames(1);
    ASSERT_TRUE(renderer.hasGl());
    EXPECT_GE(renderer.lastFrame().drawCalls, 1);
    const auto frame = renderer.ReadPixels();
    ASSERT_EQ(frame.size(), 540u * 960u * 4u);

    // The face towards the camera: ambient plus the sun at 56 percent, about 0.77 of its colour.
    const Rgb middle = Pixel(frame, 270, 480);
    EXPECT_GE(middle.r, 150);
    EXPECT_LE(middle.r, 215);
    EXPECT_LE(middle.g, 40);
    EXPECT_LE(middle.b, 40);
    // Outside the cube: the camera's background colour, exactly.
    const Rgb corner = Pixel(frame, 5, 5);
    const Color& sky = camera->backgroundColor;
    EXPECT_EQ(corner.r, static_cast<int>(std::lround(sky.r * 255)));
    EXPECT_EQ(corner.g, static_cast<int>(std::lround(sky.g * 255)));
    EXPECT_EQ(corner.b, static_cast<int>(std::lround(sky.b * 255)));
}

TEST_F(GpuTest, FacesTurnedFromTheSunAreDarkerAndShadowsFallOnTheGround) {
    Engine::MeshRenderer* cube = nullptr;
    LoadScene([&] {
        Engine::MeshRenderer& ground =
            AddCube({0, -0.1f, 0}, MakeCube(1.0f), {0.85f, 0.8f, 0.7f, 1});
        ground.transform().SetLocalScale({20.0f, 0.2f, 20.0f});
        cube = &AddCube({0, 2, 0}, MakeCube(1.0f), {0.2f, 0.4f, 0.9f, 1});
        AddCamera({0, 15, 10}, {0, 0, 1});
        AddSun({60, 0, 0}); // from behind the camera's left shoulder: shadows fall along +z
    });
    Frames(1);
    // The shadow of a cube 1.5 to 2.5 m up covers the ground from about z 0.4 to 1.9.
    const Rgb shadowed = PixelAt({0, 0, 1.2f});
    const Rgb lit = PixelAt({3, 0, 1.2f});
    EXPECT_LT(Brightness(shadowed), Brightness(lit) * 3 / 4);
    EXPECT_GT(Brightness(shadowed), 60); // ambient still shows the ground

    // The top of the cube faces the high sun, its side towards the camera does not.
    const Rgb top = PixelAt({0, 2.5f, 0.2f});
    const Rgb side = PixelAt({0, 2.0f, 0.5f});
    EXPECT_GT(Brightness(top), Brightness(side));

    // Without shadows the ground there is as bright as elsewhere.
    Engine::Light::main()->shadows = false;
    Frames(1);
    EXPECT_NEAR(Brightness(PixelAt({0, 0, 1.2f})), Brightness(PixelAt({3, 0, 1.2f})), 6);
}

TEST_F(GpuTest, ChangedMeshesAreUploadedAgainAndTransparencyIsSortedFarToNear) {
    auto mesh = MakeCube(2.0f);
    Engine::MeshRenderer* cube = nullptr;
    LoadScene([&] {
        cube = &AddCube({0, 0, 0}, mesh, Color::White());
        AddCamera({0, 0, -5}, {0, 0, 0});
    });
    Frames(1);
    EXPECT_GT(PixelAt({0, 0, -1}).r, 200); // no light: colours as they are

    mesh->SetColors(std::vector<Color>(static_cast<size_t>(mesh->vertexCount()), {0, 1, 0, 1}));
    cube->material.vertexColors = true;
    Frames(1);
    Rgb green = PixelAt({0, 0, -1});
    EXPECT_LT(green.r, 30);
    EXPECT_GT(green.g, 200);

    // Moving the vertices away leaves the background.
    std::vector<glm::vec3> moved = mesh->vertices();
    for (glm::vec3& v : moved) {
        v.x += 50.0f;
    }
    mesh->SetVertices(moved);
    Frames(1);
    EXPECT_LT(PixelAt({0, 0, -1}).g, 200);

    // Two half-transparent cubes, the near one made first: red in front must win over blue.
    LoadScene([&] {
        AddCube({0, 0, -1}, MakeCube(1.0f), {1, 0, 0, 0.6f}).material.transparent = true;
        AddCube({0, 0, 2}, MakeCube(1.0f), {0, 0, 1, 0.6f}).material.transparent = true;
        AddCamera({0, 0, -5}, {0, 0, 0});
    });
    Frames(1);
    const Rgb mixed = PixelAt({0, 0, -1.5f});
    EXPECT_GT(mixed.r, mixed.b + 60);
    EXPECT_GT(mixed.b, 30); // the far one shows through
}

TEST_F(GpuTest, LinesParticlesAndTheTwoDimensionalBatchAreDrawn) {
    struct Panel : Engine::Overlay {
        Engine::TexturePtr picture =
            Engine::Texture::Create(2, 1, {0, 255, 0, 255, 255, 0, 255, 255});
        void DrawOverlay(Engine::Draw2D& draw) override {
            draw.DrawRect({10, 10, 100, 50}, Color::White(), picture);
            draw.SetClipRect({200, 0, 20, 20});
            draw.DrawRect({150, 0, 200, 200}, {1, 1, 0, 1}); // only its clipped part shows
        }
    } panel;
    renderer.AddOverlay(panel);
    Engine::ParticleSystem* smoke = nullptr;
    LoadScene([&] {
        AddCamera({0, 0, -10}, {0, 0, 0});
        auto& line = Engine::GameObject::Create("Line").AddComponent<Engine::LineRenderer>();
        line.SetPositions({{-20, 3, 0}, {20, 3, 0}});
        line.startWidth = line.endWidth = 1.0f;
        line.startColor = line.endColor = {1, 0.9f, 0, 1};
        Engine::GameObject& effect = Engine::GameObject::Create("Smoke");
        effect.transform().SetPosition({0, -3, 0});
        smoke = &effect.AddComponent<Engine::ParticleSystem>();
        smoke->main.startSpeed = 0.0f;
        smoke->main.startSize = 3.0f;
        smoke->main.startColor = {0.1f, 0.1f, 0.1f, 1};
        smoke->shape.radius = 0.0f;
        smoke->emission.burstCount = 5;
    });
    Frames(2);
    const Rgb onLine = PixelAt({0, 3, 0});
    EXPECT_GT(onLine.r, 230);
    EXPECT_GT(onLine.g, 200);
    EXPECT_LT(onLine.b, 30);
    const Rgb inSmoke = PixelAt({0, -3, 0});
    EXPECT_LT(Brightness(inSmoke), 120);
    EXPECT_TRUE(smoke->isVisible());

    const auto frame = renderer.ReadPixels();
    const Rgb left = Pixel(frame, 30, 35);
    const Rgb right = Pixel(frame, 90, 35);
    EXPECT_GT(left.g, 200); // the picture's first pixel on the left half
    EXPECT_LT(left.r, 40);
    EXPECT_GT(right.r, 200);
    EXPECT_GT(right.b, 200);
    EXPECT_GT(Pixel(frame, 210, 10).g, 200); // inside the clip
    EXPECT_LT(Pixel(frame, 160, 10).g, 200); // cut away
    EXPECT_EQ(renderer.draw2D().quads().size(), 2u);
    renderer.RemoveOverlay(panel);
}

TEST_F(GpuTest, ScreenshotIsAPngOfTheFrame) {
    LoadScene([&] {
        AddCube({0, 0, 0}, MakeCube(2.0f), {0.9f, 0.1f, 0.1f, 1.0f});
        AddCamera({0, 0, -5}, {0, 0, 0});
        AddSun({50, -30, 0});
    });
    Frames(1);
    const auto path = std::filesystem::temp_directory_path() /
                      ("brimvale_screenshot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(renderer.SaveScreenshotPng(path.string()));
    const Engine::TexturePtr image = Engine::ImageFile::Load(path.string());
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 540);
    EXPECT_EQ(image->height(), 960);
    // Top row first in the file: the middle is the cube, the top left the sky, fully opaque.
    const auto& pixels = image->pixels();
    const size_t middle = (480u * 540u + 270u) * 4u;
    EXPECT_GT(pixels[middle], 150);
    EXPECT_LT(pixels[middle + 1], 40);
    EXPECT_EQ(pixels[3], 255);

    EXPECT_FALSE(renderer.SaveScreenshotPng("/nonexistent-folder/shot.png"));
    EXPECT_TRUE(HasError(log, "cannot write the PNG"));
}

// GPU copies go with their meshes and textures: many reloads keep the caches flat.
// The play plane's case: a grid too large to draw whole is drawn by the tiles in view, and a
// vertex moved from a tile out of view into it shows at once, and the old frame comes back when
// it returns (only the changed vertices are sent again).
TEST_F(GpuTest, ALargeGridDrawsOnlyTheTilesInViewAndShowsMovedVerticesAtOnce) {
    const Engine::MeshPtr grid = Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big");
    LoadScene([&] {
        AddCube({0, 0, 0}, grid, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
        AddCamera({0, 6, -10}, {0, 0, 0});
    });
    Frames(1);
    const std::vector<std::uint8_t> first = renderer.ReadPixels();
    EXPECT_GT(renderer.lastFrame().triangles, 0);
    EXPECT_LT(renderer.lastFrame().triangles, 80000 / 4);

    std::vector<glm::vec3> vertices = grid->vertices();
    const std::size_t far = 190 * 201 + 190; // (90, 0, 90): behind the camera's view
    const glm::vec3 home = vertices[far];
    vertices[far] = {0.0f, 2.0f, 0.0f};
    grid->SetVertices(vertices);
    Frames(1);
    EXPECT_NE(renderer.ReadPixels(), first);

    vertices[far] = home;
    grid->SetVertices(vertices);
    Frames(1);
    EXPECT_EQ(renderer.ReadPixels(), first);
}

// A cut writes the rows of its hole, and the renderer sends only what they moved: several writes
// between two frames, in and out of view, with normals the renderer works out, draw what a fresh
// upload of the same vertices draws.
TEST_F(GpuTest, RangeWritesToALargeGridDrawAsAFreshUpload) {
    const auto draw = [&](const Engine::MeshPtr& mesh) {
        LoadScene([&] {
            AddSun({50, -30, 0});
            AddCube({0, 0, 0}, mesh, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
            AddCamera({0, 6, -10}, {0, 0, 0});
        });
        Frames(1);
    };
    Engine::MeshPtr plane = Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big");
    plane->SetNormals({});
    draw(plane);
    const std::vector<std::uint8_t> whole = renderer.ReadPixels();
    const auto cut = [&](glm::vec2 centre, float radius, float depth) {
        std::vector<glm::vec3> vertices = plane->vertices();
        std::size_t first = vertices.size(), end = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (glm::distance(glm::vec2(vertices[i].x, vertices[i].z), centre) < radius) {
                vertices[i].y -= depth;
                first = std::min(first, i);
                end = i + 1;
            }
        }
        ASSERT_TRUE(plane->SetVertices(first, std::span(vertices).subspan(first, end - first)));
        plane->RecalculateBounds();
    };
    cut({-2.0f, 1.0f}, 2.0f, 3.0f);
    cut({2.5f, 3.0f}, 1.5f, 2.0f);
    cut({60.0f, -80.0f}, 3.0f, 2.0f); // out of view
    Frames(1);
    cut({0.5f, 2.0f}, 1.2f, 1.0f); // over the first two, the next frame
    Frames(1);
    const std::vector<std::uint8_t> cutPicture = renderer.ReadPixels();
    EXPECT_NE(cutPicture, whole);
    EXPECT_LT(renderer.lastFrame().uploadBytes, 201 * 201 * 20 / 20) << "only the cut is sent";

    // A grid of other triangles in between, so the copy below is sent whole.
    draw(Engine::GridMesh(100, 100, 1.0f, {-50.0f, -50.0f}, "Other"));
    auto copy = std::make_shared<Engine::Mesh>(*plane);
    draw(copy);
    EXPECT_GT(renderer.lastFrame().uploadBytes, 201 * 201 * 20);
    EXPECT_EQ(renderer.ReadPixels(), cutPicture) << "as drawn from a fresh upload";
}

// A level reloads for every attempt with its plane as new: the new mesh takes back the last
// load's GPU copy (buffers and tiles) when its triangles are the same, sends only the vertices
// that differ, and draws what a fresh upload draws: the last load's hole filled, its own dip in.
TEST_F(GpuTest, AReloadedLargeGridTakesBackTheLastCopyAndDrawsAsAFreshOne) {
    Engine::MeshPtr plane;
    auto load = [&](glm::vec2 dip) {
        plane = DippedGrid(dip);
        LoadScene([&] {
            AddSun({50, -30, 0}); // lit: the normals round the dips show
            AddCube({0, 0, 0}, plane, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
            AddCamera({0, 6, -10}, {0, 0, 0});
        });
        Frames(1);
        return renderer.ReadPixels();
    };
    const std::vector<std::uint8_t> first = load({0.0f, 2.0f});
    const std::int64_t whole = renderer.lastFrame().uploadBytes;
    EXPECT_GT(whole, 201 * 201 * 20);
    std::vector<glm::vec3> vertices = plane->vertices();
    for (glm::vec3& v : vertices) {
        if (glm::distance(glm::vec2(v.x, v.z), glm::vec2(-3.0f, 1.0f)) < 2.0f) {
            v.y = -4.0f; // a hole cut in this attempt
        }
    }
    plane->SetVertices(vertices);
    Frames(1);
    EXPECT_NE(renderer.ReadPixels(), first);

    const std::vector<std::uint8_t> taken = load({3.0f, 4.0f});
    EXPECT_LT(renderer.lastFrame().uploadBytes, whole / 20) << "the last load's copy is taken";
    EXPECT_NE(taken, first);

    // Other triangles take nothing and are sent whole; the copy they did not fit waits, and the
    // grid after them takes it back and draws what it drew.
    plane = Engine::GridMesh(100, 100, 1.0f, {-50.0f, -50.0f}, "Other");
    LoadScene([&] {
        AddCube({0, 0, 0}, plane, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
        AddCamera({0, 6, -10}, {0, 0, 0});
    });
    Frames(1);
    EXPECT_GT(renderer.lastFrame().uploadBytes, 101 * 101 * 20);
    EXPECT_EQ(load({3.0f, 4.0f}), taken);
    EXPECT_LT(renderer.lastFrame().uploadBytes, whole / 20);
}

// A level reloaded at a frame's safe point, as the game reloads it: its large mesh is sent at the
// end of that frame, counted in the next one, and a change made before its first frame (a hole
// cut at once) still shows. Each picture is the one a fresh load of the same mesh draws.
TEST_F(GpuTest, ALevelReloadedInAFrameDrawsWhatAFreshLoadDraws) {
    auto build = [&](const Engine::MeshPtr& mesh) {
        AddSun({50, -30, 0});
        AddCube({0, 0, 0}, mesh, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
        AddCamera({0, 6, -10}, {0, 0, 0});
    };
    auto fresh = [&](const Engine::MeshPtr& mesh) {
        LoadScene([&] { build(mesh); });
        Frames(1);
        return renderer.ReadPixels();
    };
    Engine::MeshPtr plane;
    glm::vec2 dip{3.0f, 4.0f};
    const int level = AddScene("Level", [&] {
        plane = DippedGrid(dip);
        build(plane);
    });
    runtime.LoadSceneNow(level);
    Frames(1);
    for (const bool cutAtOnce : {false, true}) {
        SCOPED_TRACE(cutAtOnce);
        dip = cutAtOnce ? glm::vec2{-2.0f, 1.0f} : glm::vec2{1.0f, 3.0f};
        Engine::SceneManager::LoadScene("Level");
        Frames(1); // the old level's last frame; the new one is loaded at its end
        if (cutAtOnce) {
            std::vector<glm::vec3> vertices = plane->vertices();
            vertices[201 * 100 + 100].y = -3.0f;
            plane->SetVertices(vertices);
        }
        Frames(1);
        EXPECT_GT(renderer.lastFrame().uploadBytes, 0);
        const std::vector<std::uint8_t> drawn = renderer.ReadPixels();
        const Engine::MeshPtr same = std::make_shared<Engine::Mesh>(*plane);
        EXPECT_EQ(drawn, fresh(same));
        runtime.LoadSceneNow(level);
        Frames(1);
    }
}

// The level's plane at every attempt is a copy of one untouched grid: the copy on the GPU is
// compared with it only where the last attempt's holes were sent (each hole a range write of the
// rows it spans, as the cutter writes them), and every attempt starts as the first one drew.
TEST_F(GpuTest, CopiesOfOneUntouchedGridDrawEveryAttemptAsTheFirst) {
    const Engine::MeshPtr untouched = DippedGrid({0.0f, 2.0f});
    Engine::MeshPtr plane;
    auto load = [&] {
        plane = std::make_shared<Engine::Mesh>(*untouched);
        LoadScene([&] {
            AddSun({50, -30, 0});
            AddCube({0, 0, 0}, plane, Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
            AddCamera({0, 6, -10}, {0, 0, 0});
        });
        Frames(1);
        return renderer.ReadPixels();
    };
    auto cut = [&](glm::vec2 at) {
        constexpr std::size_t row = 201;
        const auto firstRow = static_cast<std::size_t>(at.y + 100.0f - 2.0f);
        const std::size_t first = firstRow * row;
        std::vector<glm::vec3> rows(plane->vertices().begin() + static_cast<std::ptrdiff_t>(first),
                                    plane->vertices().begin() +
                                        static_cast<std::ptrdiff_t>(first + 5 * row));
        for (glm::vec3& v : rows) {
            if (glm::distance(glm::vec2(v.x, v.z), at) < 2.0f) {
                v.y = -4.0f;
            }
        }
        plane->SetVertices(first, rows);
        Frames(1);
    };
    const std::vector<std::uint8_t> first = load();
    const std::int64_t whole = renderer.lastFrame().uploadBytes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        cut({-3.0f, 1.0f + static_cast<float>(attempt)});
        cut({4.0f, -6.0f});
        EXPECT_NE(renderer.ReadPixels(), first);
        EXPECT_EQ(load(), first);
        EXPECT_GT(renderer.lastFrame().uploadBytes, 0) << "the holes are filled";
        EXPECT_LT(renderer.lastFrame().uploadBytes, whole / 20);
    }
}

// A level holds more than one large mesh (the plane and the kerb round it): at each reload every
// one takes back its own copy, whatever order the old copies were put aside in, and the picture
// is the first load's, sent whole.
TEST_F(GpuTest, EveryLargeMeshOfAReloadedSceneTakesBackItsOwnCopy) {
    auto load = [&] {
        LoadScene([&] {
            AddSun({50, -30, 0});
            AddCube({0, 0, 0}, Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big"),
                    Color{0.2f, 0.6f, 0.3f, 1.0f}, "Ground");
            AddCube({0, 0.5f, 0}, Engine::GridMesh(80, 80, 0.1f, {-4.0f, -4.0f}, "Small"),
                    Color{0.8f, 0.3f, 0.2f, 1.0f}, "Mat");
            AddCamera({0, 6, -10}, {0, 0, 0});
        });
        Frames(1);
        return renderer.ReadPixels();
    };
    const std::vector<std::uint8_t> first = load();
    const std::int64_t whole = renderer.lastFrame().uploadBytes;
    EXPECT_GT(whole, (201 * 201 + 81 * 81) * 20);
    for (int reload = 0; reload < 3; ++reload) {
        EXPECT_EQ(load(), first);
        EXPECT_LT(renderer.lastFrame().uploadBytes, whole / 20) << "reload " << reload;
    }
}

// A large ground is drawn by tiles, and the pixels no shadow can reach without the shadow map:
// shadows still fall in view, also from a caster out of view, and nothing else changes.
TEST_F(GpuTest, ShadowsOnALargeGroundFallFromCastersInAndOutOfViewAndNowhereElse) {
    const Engine::MeshPtr grid = Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big");
    Engine::MeshRenderer* cube = nullptr;
    LoadScene([&] {
        AddCube({0, 0, 0}, grid, {0.85f, 0.8f, 0.7f, 1}, "Ground").castShadows = false;
        cube = &AddCube({0, 2, 0}, MakeCube(1.0f), {0.2f, 0.4f, 0.9f, 1});
        // High above and behind the view: its shadow lands near (3, 0, -0.5).
        AddCube({3, 20, -12}, MakeCube(1.0f), {0.2f, 0.4f, 0.9f, 1});
        AddCamera({0, 15, 10}, {0, 0, 1});
        AddSun({60, 0, 0}); // shadows fall along +z
    });
    Frames(1);
    const std::vector<std::uint8_t> shadowed = renderer.ReadPixels();
    const Rgb lit = PixelAt({-4, 0, 1.2f});
    EXPECT_LT(Brightness(PixelAt({0, 0, 1.2f})), Brightness(lit) * 3 / 4);
    EXPECT_LT(Brightness(PixelAt({3, 0, -0.5f})), Brightness(lit) * 3 / 4);

    Engine::Light::main()->shadows = false;
    Frames(1);
    const std::vector<std::uint8_t> plain = renderer.ReadPixels();
    ASSERT_EQ(plain.size(), shadowed.size());
    std::size_t darker = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
        const int before = plain[i] + plain[i + 1] + plain[i + 2];
        const int after = shadowed[i] + shadowed[i + 1] + shadowed[i + 2];
        if (after != before) {
            ASSERT_LT(after, before) << "pixel " << i / 4;
            ++darker;
        }
    }
    // Two small shadows, not a ground lit differently here and there.
    EXPECT_GT(darker, 100u);
    EXPECT_LT(darker, plain.size() / 4 / 20);

    // A caster that moved takes its shadow along: nothing of it stays in the map.
    Engine::Light::main()->shadows = true;
    cube->transform().SetPosition({-1.5f, 2, 0});
    Frames(1);
    EXPECT_NEAR(Brightness(PixelAt({0.2f, 0, 1.2f})), Brightness(lit), 6);
    EXPECT_LT(Brightness(PixelAt({-1.5f, 0, 1.2f})), Brightness(lit) * 3 / 4);
}

// Flat tiles of a large ground are drawn by a few triangles each: the picture is the one the
// tiles' own triangles draw, but for rounding, with no crack where a coarse tile meets one drawn
// whole round a dip, nor along the ground's outer edge.
TEST_F(GpuTest, FlatTilesDrawnCoarseShowTheGroundTheirTrianglesShowWithoutCracks) {
    const Color background{1.0f, 0.0f, 1.0f, 1.0f};
    auto draw = [&](bool coarse, const glm::vec3& eye, const glm::vec3& target) {
        Engine::MeshPtr grid = Engine::GridMesh(200, 200, 1.0f, {-100.0f, -100.0f}, "Big");
        std::vector<glm::vec3> vertices = grid->vertices();
        std::vector<glm::vec2> uv(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            glm::vec3& v = vertices[i];
            // Dips on a tile's side (x = 11) and where four tiles meet (-11, -11).
            if (glm::distance(glm::vec2(v.x, v.z), glm::vec2(11.0f, 2.0f)) < 2.5f ||
                glm::distance(glm::vec2(v.x, v.z), glm::vec2(-11.0f, -11.0f)) < 1.5f) {
                v.y = -1.5f;
            }
            // Never read without a texture, but no two alike: no tile is flat.
            uv[i] = coarse ? glm::vec2(0.0f) : glm::vec2(static_cast<float>(i), 0.0f);
        }
        grid->SetVertices(vertices);
        grid->SetUv(uv);
        LoadScene([&] {
            Engine::MeshRenderer& look = AddCube({0, 0, 0}, grid, {0.85f, 0.8f, 0.7f, 1}, "Ground");
            look.material.flatShading = true;
            look.material.grid.enabled = true;
            look.material.grid.color = {0.2f, 0.2f, 0.2f, 0.6f};
            look.castShadows = false;
            AddCamera(eye, target).backgroundColor = background;
            AddSun({50, -30, 0});
        });
        Frames(1);
        return std::pair{renderer.ReadPixels(), renderer.lastFrame().triangles};
    };
    const std::pair<glm::vec3, glm::vec3> views[] = {
        {{0.0f, 30.0f, -25.0f}, {0.0f, 0.0f, 0.0f}},         // the dips and their neighbours
        {{-90.0f, 25.0f, -125.0f}, {-90.0f, 0.0f, -95.0f}}}; // the ground's corner
    for (const auto& [eye, target] : views) {
        const auto [coarse, coarseTriangles] = draw(true, eye, target);
        const auto [whole, wholeTriangles] = draw(false, eye, target);
        EXPECT_LT(coarseTriangles * 2, wholeTriangles);
        ASSERT_EQ(coarse.size(), whole.size());
        std::size_t differ = 0, holes = 0;
        for (std::size_t i = 0; i < coarse.size(); i += 4) {
            int most = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                most = std::max(most, std::abs(coarse[i + k] - whole[i + k]));
            }
            differ += most > 2 ? 1 : 0;
            holes += coarse[i] == 255 && coarse[i + 1] == 0 && coarse[i + 2] == 255 &&
                             !(whole[i] == 255 && whole[i + 1] == 0 && whole[i + 2] == 255)
                         ? 1
                         : 0;
        }
        EXPECT_EQ(holes, 0u) << "background through a crack";
        EXPECT_EQ(differ, 0u);
    }
}

// A large ground is drawn, away from the shadows, by a program made for its material alone. Two
// copies of it in one place are drawn by the programs every surface shares: the picture must be
// the one that draws, shadows included, for each kind of ground.
TEST_F(GpuTest, ALargeGroundDrawnByItsOwnProgramShowsWhatTheSharedProgramsShow) {
    struct Ground {
        const char* name;
        std::function<void(Engine::MeshRenderer&)> look;
    };
    const Ground grounds[] = {
        {"faceted, gridded, tinted in its pit",
         [](Engine::MeshRenderer& ground) {
             ground.material.flatShading = true;
             ground.material.grid.enabled = true;
             ground.material.grid.color = {0.2f, 0.2f, 0.2f, 0.6f};
             ground.material.depthTint.enabled = true;
             ground.material.depthTint.surfaceY = -0.2f;
             ground.material.depthTint.depth = 0.8f;
             ground.material.depthTint.color = {0.1f, 0.05f, 0.0f, 1.0f};
         }},
        {"vertex colours, smooth, in no shadow",
         [](Engine::MeshRenderer& ground) {
             ground.material.vertexColors = true;
             ground.receiveShadows = false;
         }},
    };
    for (const Ground& kind : grounds) {
        SCOPED_TRACE(kind.name);
        auto draw = [&](int copies) {
            Engine::MeshPtr grid = DippedGrid({2.0f, 3.0f});
            std::vector<Color> colors(grid->vertices().size());
            for (std::size_t i = 0; i < colors.size(); ++i) {
                colors[i] = {0.5f + 0.5f * static_cast<float>(i % 7) / 7.0f, 0.7f, 0.6f, 1.0f};
            }
            grid->SetColors(colors);
            LoadScene([&] {
                for (int copy = 0; copy < copies; ++copy) {
                    Engine::MeshRenderer& ground =
                        AddCube({0, 0, 0}, grid, {0.85f, 0.8f, 0.7f, 1}, "Ground");
                    ground.castShadows = false;
                    kind.look(ground);
                }
                AddCube({-3, 2, 0}, MakeCube(1.0f), {0.2f, 0.4f, 0.9f, 1});
                AddCamera({0, 15, 10}, {0, 0, 1});
                AddSun({60, 30, 0});
            });
            // The frame that makes the ground's program, and one that finds it made, seen from
            // elsewhere.
            std::vector<std::vector<std::uint8_t>> frames;
            for (int frame = 0; frame < 2; ++frame) {
                if (frame == 1) {
                    Engine::Camera::main()->transform().SetPosition({2, 14, 9});
                }
                Frames(1);
                frames.push_back(renderer.ReadPixels());
            }
            return frames;
        };
        const auto own = draw(1);
        const auto shared = draw(2);
        for (std::size_t frame = 0; frame < own.size(); ++frame) {
            ASSERT_EQ(own[frame].size(), shared[frame].size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < own[frame].size(); i += 4) {
                int most = 0;
                for (std::size_t k = 0; k < 3; ++k) {
                    most = std::max(most, std::abs(own[frame][i + k] - shared[frame][i + k]));
                }
                differ += most > 2 ? 1 : 0;
            }
            EXPECT_EQ(differ, 0u) << "frame " << frame;
        }
    }
}

TEST_F(GpuTest, ReloadsKeepTheGpuCopiesFlat) {
    struct Picture : Engine::Overlay {
        void DrawOverlay(Engine::Draw2D& draw) override {
            draw.DrawRect({0, 0, 8, 8}, Color::White(), Engine::Texture::Solid({1, 0, 1, 1}));
        }
    } picture;
    renderer.AddOverlay(picture);
    for (int load = 0; load < 15; ++load) {
        LoadScene([] {
            for (int i = 0; i < 10; ++i) {
                AddCube({static_cast<float>(i) - 5.0f, 0, 0}, MakeCube(0.5f));
            }
            AddCamera({0, 0, -10}, {0, 0, 0});
        });
        Frames(2);
        EXPECT_LE(renderer.cachedMeshCount(), 10);
        EXPECT_LE(renderer.cachedTextureCount(), 2);
    }
    renderer.RemoveOverlay(picture);
}

TEST_F(GpuTest, PicturesOfACameraLeaveTheFrameAlone) {
    Engine::MeshRenderer* cube = nullptr;
    Engine::Camera* studio = nullptr;
    LoadScene([&] {
        AddCamera({0, 0, -5}, {0, 0, -10}); // the main camera looks away from the cube
        cube = &AddCube({0, 0, 0}, MakeCube(2.0f), {0.9f, 0.1f, 0.1f, 1.0f});
        studio = &AddCamera({0, 0, -5}, {0, 0, 0}, "Untagged");
        studio->SetEnabled(false); // only for pictures
        studio->backgroundColor = {0, 0, 0, 0};
    });
    Frames(1);
    ASSERT_FALSE(cube->isVisible());
    const Engine::TexturePtr picture = renderer.RenderToTexture(*studio, 64, 128);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 64);
    EXPECT_EQ(picture->height(), 128);
    const auto& pixels = picture->pixels();
    const size_t middle = (64u * 64u + 32u) * 4u;
    EXPECT_GT(pixels[middle], 200); // unlit: the cube's own colour
    EXPECT_EQ(pixels[middle + 3], 255);
    EXPECT_EQ(pixels[3], 0); // transparent around the model
    EXPECT_FALSE(cube->isVisible());

    EXPECT_EQ(renderer.RenderToTexture(*studio, 0, 10), nullptr);
    EXPECT_TRUE(HasError(log, "is not drawn (1 to 4096 on a side)"));
}

TEST(RendererWithoutGl, ScreenshotsFailWithAReason) {
    Engine::Log::Capture log;
    Engine::Renderer renderer;
    EXPECT_TRUE(renderer.ReadPixels().empty());
    EXPECT_FALSE(renderer.SaveScreenshotPng("never.png"));
    EXPECT_TRUE(
        log.Contains(Engine::Log::Level::Error, "Renderer: no GL context to read pixels from"));
    EXPECT_FALSE(std::filesystem::exists("never.png"));
    Engine::Camera camera;
    EXPECT_EQ(renderer.RenderToTexture(camera, 8, 8), nullptr);
    EXPECT_TRUE(
        log.Contains(Engine::Log::Level::Error, "Renderer: no GL context to draw a picture with"));
}

} // namespace
} // namespace Testing
