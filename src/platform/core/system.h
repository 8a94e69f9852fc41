#pragma once
// A part of the engine (input, physics, UI, rendering, audio, net) that takes its place in the
// frame order. The runtime calls every registered system at these points, in registration order:
//
//   1. ReadInput            - before anything of the frame runs
//   3. PhysicsStep          - once per fixed step, after the behaviours' physics-step hooks
//      AfterPhysicsStep     - right after, to publish contacts gathered during the step
//   5. LateFrame            - after every-frame hooks and routines (tweens)
//      Render               - draw; culling and visibility are computed even when headless
//   6. SafePoint            - between frames, before a requested scene load: release resources
//      SceneUnloaded        - after a scene's objects were destroyed, before its memory is freed
//      EndFrame             - last, after the load: wait for what the frame handed off (the CPU
//                             rasteriser draws the frame while the safe point and a load run)

namespace Engine {

class Scene;

class System {
public:
    virtual ~System() = default;

    virtual void ReadInput(double /*unscaledTime*/) {}
    virtual void PhysicsStep(float /*fixedDeltaTime*/) {}
    virtual void AfterPhysicsStep() {}
    virtual void LateFrame(float /*deltaTime*/) {}
    virtual void Render() {}
    virtual void SafePoint() {}
    virtual void SceneUnloaded(Scene& /*scene*/) {}
    virtual void EndFrame() {}
};

} // namespace Engine
