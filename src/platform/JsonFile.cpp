#include "platform/JsonFile.h"

#include "platform/LoadError.h"

#include <fstream>
#include <sstream>

namespace sb {

namespace {

// Reads the text again only to learn where the parser gave up. The parser throws the number
// overflow of "1e400" as out_of_range, which carries no offset; its SAX interface hands the
// offset of every error to parse_error, so this finder records it and stops.
class ErrorOffset final : public nlohmann::json_sax<nlohmann::json> {
public:
    size_t byte = 0;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception&) override {
        // The offset is past the token; a number that overflows is shown where it starts.
        byte = position >= token.size() ? position - token.size() + 1 : position;
        return false;
    }
};

// "[json.exception.out_of_range.406] number overflow parsing '1e400'" -> the part after the tag.
std::string ParserMessage(const nlohmann::json::exception& e) {
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) return what.substr(pos);
    if (what.rfind("[json.exception.", 0) == 0)
        if (auto close = what.find("] "); close != std::string::npos) return what.substr(close + 2);
    return what;
}

} // namespace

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
    } catch (const nlohmann::json::exception& e) {
        // Every parser failure (syntax, a number too large for a double, bad UTF-8) is the file's
        // problem, never the program's. The parser reports a byte offset; people look for a line
        // and a column.
        size_t byte = 0;
        if (const auto* syntax = dynamic_cast<const nlohmann::json::parse_error*>(&e)) {
            byte = syntax->byte;
        } else {
            ErrorOffset finder;
            nlohmann::json::sax_parse(text, &finder);
            byte = finder.byte;
        }
        size_t line = 1, column = 1;
        const size_t end = std::min(text.size(), byte > 0 ? byte - 1 : 0);
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw LoadError(name + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": malformed JSON: " + ParserMessage(e));
    }
}

} // namespace sb
