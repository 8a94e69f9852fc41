#pragma once
// --trace FILE: one CSV row per physics step of a level, for plots. Columns: the game time, the
// player's car (x, y, z and speed, m and m/s), then x, y, z of each police car of the level in
// the order the scene made them (empty once a car is gone). The header is written with the
// first row, for as many police cars as that level has.

#include "platform/core/ref.h"
#include "platform/core/system.h"

#include <fstream>
#include <string>
#include <vector>

namespace Engine {
class GameObject;
}

namespace App {

class Trace : public Engine::System {
public:
    // False (and an error in the log) when the file cannot be written.
    bool Open(const std::string& path);

    void AfterPhysicsStep() override;

private:
    std::ofstream m_file;
    int m_policeColumns = -1; // fixed by the first row
    long long m_load = 0;     // the scene load of the attempt being traced; loads count from 1
    std::vector<Engine::Ref<Engine::GameObject>> m_police;
};

} // namespace App
