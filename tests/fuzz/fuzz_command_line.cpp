// The command line: the input is argv without the program name, its arguments separated by NUL
// bytes. Parse either accepts it or says why on one message; it never crashes.
#include "FuzzSupport.h"

#include "app/CommandLine.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty()) {
        for (size_t start = 0;;) {
            const size_t nul = bytes.find('\0', start);
            args.push_back(bytes.substr(start, nul - start));
            if (nul == std::string::npos) break;
            start = nul + 1;
        }
    }
    std::string error;
    const std::optional<sb::CommandLine> line = sb::CommandLine::Parse(args, error);
    if (!line && error.empty()) sb::fuzz::Broken("a refused command line with no message");
    if (line && line->frames && *line->frames < 0) sb::fuzz::Broken("a negative number of frames was accepted");
    return 0;
}
