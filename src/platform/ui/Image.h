#pragma once
#include "platform/ui/Graphic.h"

#include <string>

namespace sb {

// A sprite (by name) drawn over its UiRect and tinted by `color`. Hit-testable by default.
class Image : public Graphic {
public:
    void Reflect(Fields& f) override;

    std::string sprite;
};

} // namespace sb
