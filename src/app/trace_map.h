#pragma once
// --trace-map FILE.png: a top-down map of the first attempt at the level, for tuning. North (+z)
// is up, 2 px a metre. Sand is the plane and sky blue beyond its edge; black patches are the
// pits cut. The player's path is red, each police car's path a shade of blue, from a white dot
// where it started. Where each car ended: a ring for a police car swallowed by a pit, an orange
// burst for one blown up on another, a square for one still driving; for the player, a green
// star for a win, a blue ring where it was busted, a black cross in its own pit and an orange
// cross where it went over the plane's edge. Written when the attempt is decided (two seconds
// later, so the falls finish) or when the run ends.

#include "platform/core/ref.h"
#include "platform/core/system.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace Engine {
class GameObject;
}

namespace App {

class TraceMap : public Engine::System {
public:
    explicit TraceMap(std::string path) : m_path(std::move(path)) {}
    ~TraceMap() override;

    void AfterPhysicsStep() override;
    // Writes the map now if it has not been written (the run ends).
    void Finish();

private:
    struct Track {
        Engine::Ref<Engine::GameObject> car;
        std::vector<glm::vec2> path;
        float lastHeight = 0.0f;
        bool gone = false; // destroyed while being watched
    };

    void Write();

    std::string m_path;
    long long m_load = -1; // the scene load of the attempt being mapped
    bool m_started = false;
    bool m_written = false;
    int m_outcome = -1;
    double m_decidedAt = -1.0;
    int m_step = 0;
    Track m_player;
    std::vector<Track> m_police;
};

} // namespace App
