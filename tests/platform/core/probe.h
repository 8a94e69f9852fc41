/*
 * Turns engine callbacks into strings, so a test can check the order of hooks by comparing one
 * vector. Behaviour probes and the system probe append to a journal the test owns, and when they
 * share one, their entries interleave in the order the calls came. That journal must outlive the
 * probes, since teardown hooks write to it too.
 */
#pragma once
// A behaviour that writes each hook it gets into a shared journal, as "<name>.<Hook>".

#include "platform/core/core.h"

#include <string>
#include <vector>

namespace Testing {

using Journal = std::vector<std::string>;

class Probe : public Engine::Cloneable<Probe, Engine::Behaviour> {
public:
    explicit Probe(Journal& journal, std::string label = "")
        : m_journal(&journal), label(std::move(label)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnValidate() override { Note("OnValidate"); }

    // The label is looked at on each call. With none, the entry takes the current name, so a probe
    // on "menu" writes "menu.Update".
    void Note(const std::string& hook) {
        m_journal->push_back((label.empty() ? name() : label) + "." + hook);
    }

    // Copying a probe copies this pointer, so the copy writes to the same journal.
    Journal* m_journal;
    std::string label;
    int value = 0; // a configured value
};

// Records the systems' places in the frame into the same journal.
class SystemProbe : public Engine::System {
public:
    explicit SystemProbe(Journal& journal) : m_journal(journal) {}
    void ReadInput(double) override { m_journal.push_back("system.ReadInput"); }
    void PhysicsStep(float) override { m_journal.push_back("system.PhysicsStep"); }
    void AfterPhysicsStep() override { m_journal.push_back("system.AfterPhysicsStep"); }
    void LateFrame(float) override { m_journal.push_back("system.LateFrame"); }
    void Render() override { m_journal.push_back("system.Render"); }
    void SafePoint() override { m_journal.push_back("system.SafePoint"); }
    void SceneUnloaded(Engine::Scene&) override { m_journal.push_back("system.SceneUnloaded"); }
    void EndFrame() override { m_journal.push_back("system.EndFrame"); }

private:
    Journal& m_journal;
};

} // namespace Testing
