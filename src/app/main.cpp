// The game's entry point: flags, then the loop.

#include "app/game.h"
#include "app/options.h"

#include <cstdio>
#include <string>
#include <vector>

// Drops the program name and parses the rest. A parse error goes to stderr with the usage and
// returns 2; asked-for help goes to stdout and returns 0.
int main(int argc, char** argv) {
    const App::ParseResult parsed =
        App::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "brimvale: %s\n%s", parsed.error.c_str(), App::Usage().c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::printf("%s", App::Usage().c_str());
        return 0;
    }
    return App::Run(*parsed.options);
}
