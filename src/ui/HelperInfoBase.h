#pragma once
#include <string>

namespace sb {

class Fields;

// A row of in-game helper text; rows of a particular kind add when their text is shown.
struct HelperInfoBase {
    std::string HelperText;

    void Reflect(Fields& f);
};

} // namespace sb
