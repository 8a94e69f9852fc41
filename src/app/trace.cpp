/*
 * Appends one CSV row to the trace file after a physics step, as long as the file is open and the
 * scene has a car interactor. Open has to succeed first, or the steps write nothing. A new scene
 * load number refills the police list, while the column count set with the header holds for the
 * whole file, so rows of later attempts still line up with it.
 */
#include "app/trace.h"

#include "ai/police.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "platform/core/core.h"
#include "platform/physics/rigidbody.h"

#include <cstdio>
#include <glm/geometric.hpp>
#include <vector>

namespace App {

namespace {
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}
} // namespace

bool Trace::Open(const std::string& path) {
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        Engine::Log::Error("Cannot write the trace " + path);
        return false;
    }
    return true;
}

void Trace::AfterPhysicsStep() {
    auto* interactor =
        Engine::FindObjectOfType<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    if (!m_file || interactor == nullptr) {
        return; // not a level
    }
    const long long load = Engine::SceneManager::GetActiveScene().loadNumber();
    if (load != m_load) {
        // A new attempt (a reload's interactor may reuse the old one's address): its police cars
        // in the order the scene made them, kept so a column stays with its car after others
        // are gone.
        m_load = load;
        // Emptied first, or references from the earlier scene would keep the leading columns.
        m_police.clear();
        for (const auto& object : Engine::SceneManager::GetActiveScene().objects()) {
            if (object->GetComponent<Brimvale::Core::GamePlay::AI::Police>() != nullptr) {
                m_police.emplace_back(object.get());
            }
        }
    }
    // Runs once, before the first row. With two police cars a row has 1 + 4 + 2 * 3 = 11 fields.
    if (m_policeColumns < 0) {
        m_policeColumns = static_cast<int>(m_police.size());
        m_file << "time,player_x,player_y,player_z,player_speed";
        for (int i = 0; i < m_policeColumns; ++i) {
            m_file << ",police" << i << "_x,police" << i << "_y,police" << i << "_z";
        }
        m_file << '\n';
    }
    m_file << Number(Engine::Time::time());
    if (auto car = interactor->m_carToInteractWith) {
        const glm::vec3 p = car->transform().position();
        const auto* body = car->gameObject().GetComponent<Engine::Rigidbody>();
        const float speed = body != nullptr ? glm::length(body->velocity()) : 0.0f;
        m_file << ',' << Number(p.x) << ',' << Number(p.y) << ',' << Number(p.z) << ','
               << Number(speed);
    } else {
        // Four empty fields keep the police columns in place when there is no player's car.
        m_file << ",,,,";
    }
    for (int i = 0; i < m_policeColumns; ++i) {
        // A later attempt may have fewer police than columns, so the index is checked before the
        // reference; police beyond the columns are left out.
        const bool present =
            i < static_cast<int>(m_police.size()) && m_police[static_cast<size_t>(i)].IsPresent();
        if (present) {
            const glm::vec3 p = m_police[static_cast<size_t>(i)]->transform().position();
            m_file << ',' << Number(p.x) << ',' << Number(p.y) << ',' << Number(p.z);
        } else {
            m_file << ",,,";
        }
    }
    m_file << '\n';
}

} // namespace App
