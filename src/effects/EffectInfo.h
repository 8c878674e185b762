#pragma once
#include "platform/Ref.h"

#include <string>

namespace sb {

class Effect;
class Fields;

// A row of the effects catalogue.
struct EffectInfo {
    Ref<sb::Effect> Effect;
    std::string EffectType;

    void Reflect(Fields& f);
};

} // namespace sb
