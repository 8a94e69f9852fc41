#pragma once
// One loopback server for a whole test binary, named as the advert configuration address before
// the first test runs: the game reads that address once per process. Calling ConfigServer()
// links the set-up into the binary.

#include "support/http_server.h"

namespace TestSupport {

// Its "/config.json" is the configuration address; routes are the test's to set.
HttpServer& ConfigServer();

} // namespace TestSupport
