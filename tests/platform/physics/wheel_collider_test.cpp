// Ray-cast wheels: they carry the body on their springs, report where the visible wheel goes,
// drive and steer within the tyre's grip, and stay finite for any torque.

#include "platform/physics/physics_fixture.h"

#include <gtest/gtest.h>

namespace {

using Engine::Rigidbody;
using Engine::WheelCollider;

class WheelColliderTest : public Testing::PhysicsTest {};

float Speed(const Rigidbody& body) {
    return glm::length(body.velocity());
}

TEST_F(WheelColliderTest, CartRestsOnItsSpringsWithTheWheelsOnTheGround) {
    Cart cart;
    LoadScene([&] {
        MeshGround(GridMesh(40, 1.0f));
        cart = MakeCart("Cart", {0, 1.5f, 0});
    });
    Seconds(3.0);
    // Each spring carries a quarter of the weight.
    const float compression = 1000.0f * 9.81f / 4.0f / 35000.0f;
    // Each spring holds 2452.5 N and gives 2452.5 / 35000 = 0.07 m, which leaves 0.23 of its 0.3
    // m. With the wheel centre 0.35 above the ground and another 0.1 up to the body's origin, the
    // cart should rest at about y = 0.68.
    const float expected = 0.1f + (0.3f - compression) + 0.35f;
    EXPECT_NEAR(cart.body->transform().position().y, expected, 0.02f);
    for (WheelCollider* wheel : cart.all()) {
        EXPECT_TRUE(wheel->isGrounded()) << wheel->name();
        glm::vec3 position;
        glm::quat rotation;
        wheel->GetWorldPose(position, rotation);
        EXPECT_NEAR(position.y, 0.35f, 0.01f) << "the visible wheel touches the ground";
        Engine::WheelHit hit;
        // Asserted rather than expected: the lines below read the hit and follow its collider
        // pointer, so a wheel without contact has to end the test here.
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, 1000.0f * 9.81f / 4.0f, 100.0f);
        EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    }
    EXPECT_LT(Speed(*cart.body), 0.05f);
}

TEST_F(WheelColliderTest, WorldPoseCarriesSteerAndSpin) {
    Cart cart;
    LoadScene([&] {
        BoxGround(0.0f);
        cart = MakeCart("Cart", {0, 0.7f, 0});
    });
    Seconds(1.0);
    cart.frontLeft->SetSteerAngle(30.0f);
    glm::vec3 position;
    glm::quat rotation;
    // No frame runs between setting the angle and reading the pose, so the pose has to carry the
    // new steer angle at once, not from the next physics step.
    cart.frontLeft->GetWorldPose(position, rotation);
    const glm::vec3 carForward = cart.body->transform().forward();
    EXPECT_NEAR(Engine::Math::SignedAngle(carForward, rotation * glm::vec3(0, 0, 1), {0, 1, 0}),
                30.0f, 0.5f)
        << "positive steering points the wheel right";
    cart.frontLeft->SetSteerAngle(0.0f);

    // The motors drive the front wheels alone, so the rear wheels read below turn by rolling and
    // their rpm has to match the ground speed.
    for (WheelCollider* wheel : {cart.frontLeft, cart.frontRight}) {
        wheel->SetMotorTorque(400.0f);
    }
    Seconds(1.0);
    EXPECT_GT(cart.rearLeft->rpm(), 0.0f) << "rolling forward spins the wheels forward";
    const float speed = glm::dot(cart.body->velocity(), cart.body->transform().forward());
    // Speed over radius gives radians per second, and 60 over two pi makes that turns per minute:
    // 3.5 m/s on a 0.35 m wheel is 10 rad/s, about 95.5 rpm.
    EXPECT_NEAR(cart.rearLeft->rpm(), speed / 0.35f * 60.0f / 6.2831853f, 1.0f);
    glm::quat before;
    cart.rearLeft->GetWorldPose(position, before);
    Frames(3);
    glm::quat after;
    cart.rearLeft->GetWorldPose(position, after);
    // Rolling forward turns the wheel about its own +x axle by a small positive angle.
    const glm::quat turn = glm::inverse(before) * after;
    // x * w is half the sine of the turn, so it is positive for a turn between 0 and 180 degrees.
    // It is also the same for q and -q, which are one rotation, so the sign the quaternions come
    // back with does not matter. The gap of three frames keeps the turn far below half a round.
    EXPECT_GT(turn.x * turn.w, 0.0f);
    EXPECT_NEAR(std::abs(turn.y) + std::abs(turn.z), 0.0f, 1e-4f) << "no steering, only spin";
}

TEST_F(WheelColliderTest, SteeredFrontWheelsTurnTheCartToTheRight) {
    Cart cart;
    LoadScene([&] {
        BoxGround(0.0f, {400, 2, 400});
        cart = MakeCart("Cart", {0, 0.7f, 0});
    });
    Seconds(0.5);
    for (WheelCollider* wheel : {cart.frontLeft, cart.frontRight}) {
        wheel->SetMotorTorque(600.0f);
        wheel->SetSteerAngle(20.0f);
    }
    Seconds(3.0);
    const glm::vec3 forward = cart.body->transform().forward();
    // 0.3 is the sine of about 17.5 degrees, the least turn accepted; the 0.9 below allows a tilt
    // of up to about 26 degrees.
    EXPECT_GT(forward.x, 0.3f) << "heading turned towards +x, the right";
    EXPECT_GT(cart.body->transform().position().x, 0.5f);
    EXPECT_GT(cart.body->transform().up().y, 0.9f) << "still upright";
}

TEST_F(WheelColliderTest, LargestFloatTorqueGivesTheBestGripAndTheLargestBrakeHolds) {
    Cart cart;
    LoadScene([&] {
        MeshGround(GridMesh(200, 2.0f));
        cart = MakeCart("Cart", {0, 0.7f, 0});
    });
    Seconds(1.0);
    // Bullet's own vehicle turns this into NaN within 20 steps.
    for (WheelCollider* wheel : cart.all()) {
        wheel->SetMotorTorque(3.4028235e38f);
    }
    const float start = cart.body->transform().position().z;
    // One frame at a time, so that a failure names the first frame in which a value stopped being
    // finite.
    for (int frame = 0; frame < 100; ++frame) {
        Frames(1);
        ASSERT_TRUE(BodyFinite(*cart.body)) << "frame " << frame;
        for (WheelCollider* wheel : cart.all()) {
            glm::vec3 position;
            glm::quat rotation;
            wheel->GetWorldPose(position, rotation);
            ASSERT_TRUE(Finite(position) && Finite(rotation) && std::isfinite(wheel->rpm()));
        }
    }
    // Two seconds with all four tyres at their grip (friction 1): close to g.
    const float speed = cart.body->velocity().z;
    // Full grip gives 9.81 * 2 = 19.6 m/s, and the band runs from 15.7 to 20.6. The upper bound
    // counts too: more speed would mean the torque had pushed past the grip.
    EXPECT_GT(speed, 0.8f * 9.81f * 2.0f);
    EXPECT_LT(speed, 1.05f * 9.81f * 2.0f);
    EXPECT_GT(cart.body->transform().position().z - start, 15.0f);

    // The brakes at the largest float, the motors left as they were: held.
    for (WheelCollider* wheel : cart.all()) {
        wheel->SetBrakeTorque(3.4028235e38f);
    }
    const float braking = cart.body->transform().position().z;
    Seconds(3.0);
    EXPECT_LT(Speed(*cart.body), 0.05f);
    // The limit is v * v / (2 * a), the way to a stop at 0.8 of g: about 24.5 m from 19.6 m/s.
    // Such a stop takes 2.5 s, so it fits in the three seconds above.
    EXPECT_LT(cart.body->transform().position().z - braking, speed * speed / (2 * 0.8f * 9.81f));
    EXPECT_EQ(cart.rearLeft->rpm(), 0.0f) << "a held wheel does not spin";

    // And the car made immovable as well, as Stop does.
    cart.body->SetMass(3.4028235e38f);
    const glm::vec3 held = cart.body->transform().position();
    Seconds(3.0);
    EXPECT_TRUE(BodyFinite(*cart.body));
    EXPECT_NEAR(cart.body->transform().position().x, held.x, 0.05f);
    EXPECT_NEAR(cart.body->transform().position().z, held.z, 0.05f);
    // Times 9.81 this mass no longer fits in a float, far beyond what springs of 35000 N/m can
    // hold up.
    EXPECT_GT(cart.body->transform().position().y, 0.3f) << "the bump stops carry it";
    // A body that had been reset would pass the finite checks as well, so the count has to be zero
    // too.
    EXPECT_EQ(physics.nonFiniteResets(), 0);
}

TEST_F(WheelColliderTest, BadValuesAreMadeHarmless) {
    Cart cart;
    LoadScene([&] {
        BoxGround(0.0f);
        cart = MakeCart("Cart", {0, 0.7f, 0});
    });
    cart.frontLeft->SetMotorTorque(NAN);
    cart.frontLeft->SetBrakeTorque(-5.0f);
    cart.frontLeft->SetSteerAngle(INFINITY);
    cart.frontRight->SetMotorTorque(-INFINITY);
    // NaN, an infinite angle and a negative brake torque all become 0. An infinite motor torque
    // keeps its sign and is cut to the largest float instead.
    EXPECT_EQ(cart.frontLeft->motorTorque(), 0.0f);
    EXPECT_EQ(cart.frontLeft->brakeTorque(), 0.0f);
    EXPECT_EQ(cart.frontLeft->steerAngle(), 0.0f);
    EXPECT_EQ(cart.frontRight->motorTorque(), -Engine::Math::MaxFloat);
    Seconds(2.0);
    EXPECT_TRUE(BodyFinite(*cart.body));
}

// The wheels of several bodies are solved side by side. What one cart does must not depend on
// which carts share its solve or where among them it sits: beside carts falling from the sky,
// held by their brakes, made immovable, or left with three wheels, its floats are its own.
TEST_F(WheelColliderTest, ACartDrivesTheSameWhicheverCartsAreSolvedBesideIt) {
    auto drive = [&](int place, bool company) {
        Cart cart;
        std::vector<Cart> others;
        LoadScene([&] {
            MeshGround(GridMesh(60, 2.0f));
            // Six places 20 m apart, from x = -50 to 50. The cart starts at the same spot with or
            // without company: rounding depends on position, and the traces are compared exactly.
            for (int i = 0; i < 6; ++i) {
                const glm::vec3 spot(-50.0f + 20.0f * static_cast<float>(i), 0.7f, 0.0f);
                if (i == place) {
                    cart = MakeCart("Cart", spot);
                } else if (company) {
                    others.push_back(MakeCart("Other", spot + glm::vec3(0, i == 1 ? 12.0f : 0, 0),
                                              i == 4 ? 3.4e38f : 1000.0f));
                }
            }
        });
        // Here i counts the other carts, not the places. With the tested cart at 0 or 2, others[3]
        // stands at place 4, so the braked cart is also the immovable one; with it at 5, they are
        // two different carts.
        for (std::size_t i = 0; i < others.size(); ++i) {
            others[i].rearLeft->SetMotorTorque(300.0f * static_cast<float>(i));
            others[i].rearRight->SetBrakeTorque(i == 3 ? 1.0e6f : 0.0f);
            others[i].frontLeft->SetSteerAngle(-10.0f * static_cast<float>(i));
        }
        // back() on an empty vector is undefined, so a lone cart skips this. The cart losing a
        // wheel is the one at place 5, or the immovable one at 4 when the tested cart holds 5.
        if (!others.empty()) {
            Engine::Destroy(others.back().frontRight->gameObject());
        }
        cart.rearLeft->SetMotorTorque(500.0f);
        cart.rearRight->SetMotorTorque(500.0f);
        cart.frontLeft->SetSteerAngle(15.0f);
        cart.frontRight->SetSteerAngle(15.0f);
        std::vector<float> trace;
        for (int frame = 0; frame < 150; ++frame) {
            Frames(1);
            const glm::vec3 p = cart.body->transform().position();
            const glm::quat q = cart.body->transform().rotation();
            const glm::vec3 v = cart.body->velocity();
            const glm::vec3 w = cart.body->angularVelocity();
            // Fifteen floats a frame, 2250 in a run. The traces are compared with == and no
            // tolerance, so one different rounding in one frame fails, and so does a NaN, which
            // equals nothing.
            trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y,
                                       w.z, cart.rearLeft->rpm(), cart.frontRight->rpm()});
        }
        return trace;
    };
    for (const int place : {0, 2, 5}) { // first and third lane of the first solve; the second
        const std::vector<float> alone = drive(place, false);
        EXPECT_EQ(drive(place, true), alone) << "cart at place " << place;
    }
}

TEST_F(WheelColliderTest, WheelWithoutABodySaysSoOnce) {
    WheelCollider* loose = nullptr;
    LoadScene([&] {
        BoxGround(0.0f);
        loose = &Engine::GameObject::Create("Loose").AddComponent<WheelCollider>();
    });
    Frames(5);
    // Five frames but one message: the error must not come again with each step.
    EXPECT_EQ(ErrorsContaining("has no simulated Rigidbody"), 1);
    EXPECT_FALSE(loose->isGrounded());
    glm::vec3 position;
    glm::quat rotation;
    loose->GetWorldPose(position, rotation);
    EXPECT_NEAR(position.y, -0.3f, 1e-5f) << "hanging at full travel";
}

} // namespace
