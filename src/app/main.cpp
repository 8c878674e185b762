#include "app/CommandLine.h"
#include "app/GameApp.h"
#ifdef __EMSCRIPTEN__
#include "app/BrowserRun.h"
#endif

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = sb::CommandLine::Parse(args, error);
#ifdef __EMSCRIPTEN__
    // The page made the arguments from its URL; its console shows the lines, the page the state.
    if (!options) return sb::BrowserUsageError(error);
    return sb::RunInBrowser(*options);
#else
    if (!options) {
        std::cerr << "stillblade: " << error << "\n";
        return 2;
    }
    if (options->help) {
        std::cout << sb::CommandLine::Usage();
        return 0;
    }
    return sb::RunGame(*options);
#endif
}
