/*
 * Follows the cars of one attempt step by step and paints their paths into an RGBA picture saved
 * as a PNG. AfterPhysicsStep waits for a started game, collects the cars once, then samples them
 * until the outcome has settled or the scene changes; Finish covers a run that ends sooner. Both
 * end in Write, which runs at most once because m_written stops them afterwards. Picture takes
 * ground positions in metres and turns them into pixels with the y axis flipped.
 */
#include "app/trace_map.h"

#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "level/level_manager.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/core/core.h"
#include "platform/core/mesh.h"
#include "platform/physics/collider.h"
#include "platform/render/image_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace App {

namespace {

constexpr float kPixelsPerMetre = 2.0f;
constexpr float kBorder = 20.0f; // m of sky shown beyond the plane

struct Rgb {
    std::uint8_t r, g, b;
};

class Picture {
public:
    // Takes the plane's corners and adds the border on each side: a 480 m square gives (480 + 40)
    // * 2 = 1040 pixels a side. The fill of 255 also sets alpha, which Set leaves alone, so the
    // picture stays opaque.
    Picture(glm::vec2 low, glm::vec2 high) : m_low(low - kBorder) {
        const glm::vec2 size = (high - low + 2.0f * kBorder) * kPixelsPerMetre;
        m_width = static_cast<int>(size.x);
        m_height = static_cast<int>(size.y);
        m_rgba.assign(static_cast<size_t>(m_width) * m_height * 4, 255);
    }
    // For a plane 480 m square, its low corner lands at (40, 1000): 20 m of border is 40 px from
    // the left and 40 px up from the bottom.
    glm::vec2 ToPixel(glm::vec2 ground) const {
        const glm::vec2 p = (ground - m_low) * kPixelsPerMetre;
        return {p.x, static_cast<float>(m_height) - p.y}; // north up
    }
    // Drops pixels outside the picture, so the shapes need no clipping of their own when a car
    // ends near or past the edge.
    void Set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
            return;
        }
        std::uint8_t* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    // The centre is in ground metres but the square is built in pixels: 3 m gives h = 6 and a
    // square of 13 by 13 pixels.
    void Box(glm::vec2 ground, float halfMetres, Rgb c) {
        const glm::vec2 p = ToPixel(ground);
        const int h = std::max(1, static_cast<int>(halfMetres * kPixelsPerMetre));
        for (int y = -h; y <= h; ++y) {
            for (int x = -h; x <= h; ++x) {
                Set(static_cast<int>(p.x) + x, static_cast<int>(p.y) + y, c);
            }
        }
    }
    // Works in pixels, unlike Box. The default inner radius is below any distance, so the disc is
    // filled; a value such as 5 with radius 9 leaves a ring.
    void Disc(glm::vec2 pixel, float radius, Rgb c, float inner = -1.0f) {
        const int r = static_cast<int>(std::ceil(radius));
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                const float d = std::sqrt(static_cast<float>(x * x + y * y));
                if (d <= radius && d >= inner) {
                    Set(static_cast<int>(pixel.x) + x, static_cast<int>(pixel.y) + y, c);
                }
            }
        }
    }
    // Stamps discs about a pixel apart. At least one step is taken, so two equal points draw a dot
    // instead of dividing by zero.
    void Line(glm::vec2 a, glm::vec2 b, float width, Rgb c) {
        const float length = glm::distance(a, b);
        const int steps = std::max(1, static_cast<int>(length));
        for (int i = 0; i <= steps; ++i) {
            Disc(a + (b - a) * (static_cast<float>(i) / steps), width * 0.5f, c);
        }
    }
    // Starting at 1 makes an empty path or a single point draw nothing.
    void Path(const std::vector<glm::vec2>& path, float width, Rgb c) {
        for (size_t i = 1; i < path.size(); ++i) {
            Line(ToPixel(path[i - 1]), ToPixel(path[i]), width, c);
        }
    }
    void Cross(glm::vec2 ground, Rgb c) {
        const glm::vec2 p = ToPixel(ground);
        Line(p + glm::vec2(-9, -9), p + glm::vec2(9, 9), 5, c);
        Line(p + glm::vec2(-9, 9), p + glm::vec2(9, -9), 5, c);
    }
    // Five rays 72 degrees apart; the minus before the cosine sends the first one up, since pixel
    // y grows downward.
    void Star(glm::vec2 ground, Rgb c) {
        const glm::vec2 p = ToPixel(ground);
        for (int i = 0; i < 5; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 5.0f;
            Line(p, p + 14.0f * glm::vec2(std::sin(a), -std::cos(a)), 5, c);
        }
    }
    bool Save(const std::string& path) const {
        return Engine::ImageFile::SavePng(path, m_width, m_height, m_rgba);
    }

private:
    glm::vec2 m_low;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_rgba;
};

glm::vec2 Flat(const glm::vec3& v) {
    return {v.x, v.z};
}

} // namespace

TraceMap::~TraceMap() = default;

void TraceMap::AfterPhysicsStep() {
    if (m_written) {
        return;
    }
    auto* manager = Engine::FindObjectOfType<LevelManager>();
    if (manager == nullptr) {
        return;
    }
    const long long load = Engine::SceneManager::GetActiveScene().loadNumber();
    if (!m_started) {
        if (!manager->GameStarted) {
            return;
        }
        // The first attempt that was started: its cars, in the order the scene made them.
        m_started = true;
        m_load = load;
        if (manager->player) {
            m_player.car = Engine::Ref<Engine::GameObject>(&manager->player->gameObject());
        }
        for (Engine::GameObject* cop : Engine::GameObject::FindGameObjectsWithTag("Cop")) {
            m_police.push_back({Engine::Ref<Engine::GameObject>(cop), {}, 0.0f, false});
        }
    }
    // Checked before sampling, so positions from the next scene never enter this attempt's paths.
    if (load != m_load) {
        Write(); // the attempt's scene is gone
        return;
    }
    // The counter starts at 0, so the step that collects the cars is itself a sample.
    const bool sample = m_step++ % 5 == 0; // every 0.1 s
    // The list of pointers lives as long as the loop, and m_police must not grow inside it, or the
    // pointers would dangle.
    for (Track* track : [&] {
             std::vector<Track*> all{&m_player};
             for (Track& t : m_police) {
                 all.push_back(&t);
             }
             return all;
         }()) {
        if (track->car.IsPresent()) {
            const glm::vec3 at = track->car->transform().position();
            // Taken at every step, not just on samples, so a car that vanishes between samples
            // still leaves its latest height for choosing the end mark.
            track->lastHeight = at.y;
            if (sample || track->path.empty()) {
                track->path.push_back(Flat(at));
            }
        } else {
            track->gone = true;
        }
    }
    // Only the first decision is kept, as m_outcome is no longer negative afterwards. Sampling
    // goes on: a level decided at 30.0 s is written at the first step from 32.0 s on.
    if (manager->Gameover && m_outcome < 0) {
        m_outcome = manager->lastOutcome();
        m_decidedAt = Engine::Time::time();
    }
    if (m_decidedAt >= 0.0 && Engine::Time::time() - m_decidedAt >= 2.0) {
        Write();
    }
}

void TraceMap::Finish() {
    if (m_written || !m_started) {
        return;
    }
    // The run may end in the very frame the attempt was decided, before a step saw it.
    auto* manager = Engine::FindObjectOfType<LevelManager>();
    // The load number must match, or the outcome of a later attempt would be put on this map.
    if (m_outcome < 0 && manager != nullptr && manager->Gameover &&
        Engine::SceneManager::GetActiveScene().loadNumber() == m_load) {
        m_outcome = manager->lastOutcome();
    }
    Write();
}

void TraceMap::Write() {
    // Set before any work, so a failed save is logged once and not tried again at each step.
    m_written = true;
    auto plane = Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor::GetInstance();
    // Used when there is no plane or collider to ask for its bounds.
    glm::vec2 low(-432.0f, -43.0f), high(48.0f, 437.0f);
    if (plane && plane->planeMeshCollider() != nullptr) {
        low = Flat(plane->planeMeshCollider()->bounds().min());
        high = Flat(plane->planeMeshCollider()->bounds().max());
    }
    Picture picture(low, high);
    const Rgb sky{143, 189, 219}, sand{219, 199, 158}, pit{25, 20, 18}, white{255, 255, 255};
    const Rgb red{220, 30, 25}, orange{245, 140, 20}, green{40, 170, 60}, blue{30, 80, 220};
    const Rgb police[] = {{30, 60, 200}, {70, 140, 240}, {20, 30, 110}, {110, 90, 230}};
    // Because y is flipped, a is the bottom left corner and b the top right, so the rows run from
    // b.y down to a.y.
    const glm::vec2 a = picture.ToPixel(low - kBorder), b = picture.ToPixel(high + kBorder);
    for (int y = static_cast<int>(b.y); y < static_cast<int>(a.y); ++y) {
        for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
            picture.Set(x, y, sky);
        }
    }
    const glm::vec2 p0 = picture.ToPixel(low), p1 = picture.ToPixel(high);
    for (int y = static_cast<int>(p1.y); y < static_cast<int>(p0.y); ++y) {
        for (int x = static_cast<int>(p0.x); x < static_cast<int>(p1.x); ++x) {
            picture.Set(x, y, sand);
        }
    }
    if (plane && plane->planeMesh()) {
        for (const glm::vec3& v : plane->planeMesh()->vertices()) {
            if (v.y < -0.5f) {
                picture.Box(Flat(v), 1.0f, pit);
            }
        }
    }
    // Later drawing covers earlier: police paths, then the player's, then start dots and end
    // marks. A fifth police car shares the first one's shade.
    for (size_t i = 0; i < m_police.size(); ++i) {
        const Track& t = m_police[i];
        picture.Path(t.path, 3.0f, police[i % 4]);
    }
    picture.Path(m_player.path, 4.0f, red);
    for (const Track* t : [&] {
             std::vector<const Track*> all{&m_player};
             for (const Track& p : m_police) {
                 all.push_back(&p);
             }
             return all;
         }()) {
        if (!t->path.empty()) {
            picture.Disc(picture.ToPixel(t->path.front()), 5.0f, white);
        }
    }
    for (const Track& t : m_police) {
        if (t.path.empty()) {
            continue;
        }
        const glm::vec2 end = picture.ToPixel(t.path.back());
        // Height is tested before gone, because a car that fell may have been removed too: at -3 m
        // it gets the ring even when gone is set.
        if (t.lastHeight < -2.0f) {
            picture.Disc(end, 9.0f, white, 5.0f); // swallowed
        } else if (t.gone) {
            picture.Disc(end, 9.0f, orange); // blown up
        } else {
            picture.Box(t.path.back(), 3.0f, police[0]);
        }
    }
    if (!m_player.path.empty()) {
        const glm::vec2 end = m_player.path.back();
        // An undecided attempt still has -1 and takes the default square.
        switch (m_outcome) {
        case 0:
            picture.Star(end, green);
            break;
        case 2:
            picture.Disc(picture.ToPixel(end), 11.0f, blue, 6.0f);
            break;
        case 1:
            picture.Cross(end, m_player.lastHeight < -1.0f ? Rgb{0, 0, 0} : orange);
            break;
        default:
            picture.Box(end, 3.0f, red);
            break;
        }
    }
    if (!picture.Save(m_path)) {
        Engine::Log::Error("Cannot write the trace map " + m_path);
    }
}

} // namespace App
