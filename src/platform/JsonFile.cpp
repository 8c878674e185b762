#include "platform/JsonFile.h"

#include "platform/LoadError.h"

#include <fstream>
#include <sstream>

namespace sb {

std::string DisplayPath(const std::filesystem::path& file) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (!ec) {
        auto rel = file.lexically_proximate(cwd);
        if (!rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    }
    return file.generic_string();
}

nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
    const std::string name = DisplayPath(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(name + ": cannot open the file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw LoadError(name + ": cannot read the file");
    const std::string text = buffer.str();
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser reports a byte offset; people look for a line and a column.
        size_t line = 1, column = 1;
        const size_t end = std::min(text.size(), e.byte > 0 ? e.byte - 1 : 0);
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        throw LoadError(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": malformed JSON: " + what);
    }
}

} // namespace sb
