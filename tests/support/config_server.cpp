/*
 * Registers a GoogleTest environment during static initialisation, so its SetUp points the game at
 * the loopback server ahead of the first test.
 */
#include "support/config_server.h"

#include "front_end/global_variables.h"

#include <gtest/gtest.h>

namespace TestSupport {

HttpServer& ConfigServer() {
    static HttpServer server;
    return server;
}

namespace {

class PointAtLoopback : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(GlobalVariables::SetApiUrlOverride(ConfigServer().Url("/config.json")));
    }
};
// GoogleTest owns the environment and deletes it.
const auto* const kLoopback = ::testing::AddGlobalTestEnvironment(new PointAtLoopback);

} // namespace

} // namespace TestSupport
