#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace sb {

// A problem in a data file. Every message names the file, the JSON path and what was expected,
// e.g. "assets/templates/Enemy.json: /components/1/speed: expected a number, got a string".
// A load that throws this has built nothing that stays.
class LoadError : public std::runtime_error {
public:
    explicit LoadError(std::vector<std::string> problems)
        : std::runtime_error(problems.empty() ? std::string("load failed") : problems.front()),
          problems_(std::move(problems)) {}
    explicit LoadError(const std::string& problem) : LoadError(std::vector<std::string>{problem}) {}

    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

} // namespace sb
