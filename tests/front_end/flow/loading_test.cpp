/*
 * Checks the loading screen: its loader moves on to the level by itself, and its spinner turns by
 * a fixed angle per frame. Both tests build their scenes with the flow fixture and count frames,
 * since the behaviour is tied to frames and not to seconds.
 */
#include "flow_fixture.h"
#include "front_end/flow/load_level.h"
#include "front_end/flow/loader_script.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Testing::FlowTest;

TEST_F(FlowTest, LoadingSceneLoadsTheLevelAtItsFirstFrame) {
    AddFlowScene("Menu");
    AddFlowScene("Loading",
                 [] { Engine::GameObject::Create("LoadLevel").AddComponent<LoadLevel>(); });
    AddFlowScene("1");
    Enter(0);
    Engine::SceneManager::LoadSceneAsync(1);
    // Carries out the load requested above; the loading scene's own start hook runs in the frame
    // after.
    Frames(1);
    ASSERT_EQ(ActiveScene(), "Loading");
    Frames(1); // its start hook asks, the same frame's safe point loads
    EXPECT_EQ(ActiveScene(), "1");
}

TEST_F(FlowTest, SpinnerTurnsADegreeClockwisePerFrame) {
    Engine::Transform* spinner = nullptr;
    AddFlowScene("Loading", [&spinner] {
        spinner = &Engine::GameObject::Create("Spinner").AddComponent<LoaderScript>().transform();
    });
    Enter(0);
    const float before = spinner->localEulerAngles().z;
    Frames(10, 0.05); // the frame time does not matter
    float turned = spinner->localEulerAngles().z - before;
    // An angle may be read back as 350 instead of -10. The remainder folds the difference into
    // -180 to 180, so 350 becomes -10.
    turned = std::remainder(turned, 360.0f);
    EXPECT_NEAR(turned, -10.0f, 1e-3f);
}

} // namespace
