#include "app/CommandLine.h"
#include "app/GameApp.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = sb::CommandLine::Parse(args, error);
    if (!options) {
        std::cerr << "stillblade: " << error << "\n";
        return 2;
    }
    if (options->help) {
        std::cout << sb::CommandLine::Usage();
        return 0;
    }
    return sb::RunGame(*options);
}
