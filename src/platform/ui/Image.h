#pragma once
#include "platform/ui/Graphic.h"

#include <string>

namespace sb {

// A sprite (by name) drawn over its UiRect and tinted by `color`. Hit-testable by default.
//
// The sprite "Rounded" is a panel with rounded corners of `cornerRadius` canvas units (0: half
// the shorter side, a pill), drawn in nine slices so its corners keep their shape at any size.
// The "Icon..." sprites (IconRestart, IconPause, IconEnemy, IconClock, IconBlade,
// IconFinger, IconLock, IconStar) are the skin's
// generated icons. Both share the UI font's texture, so a skinned screen stays one draw call.
class Image : public Graphic {
public:
    void Reflect(Fields& f) override;

    std::string sprite;
    float cornerRadius = 0; // canvas units; "Rounded" only
};

} // namespace sb
