#pragma once
#include "platform/Reflect.h"

namespace sb {

// Easing curves for tweens: each maps the tween's linear progress t in [0, 1] to the fraction of
// the way from `from` to `to`. Every curve starts at 0 and ends at exactly 1. With u = 1 - t:
//   Linear      t
//   InQuad      t^2                       OutQuad      1 - u^2
//   InCubic     t^3                       OutCubic     1 - u^3
//   InOutQuad   2t^2 for t < 1/2, else 1 - (2u)^2 / 2
//   InOutCubic  4t^3 for t < 1/2, else 1 - (2u)^3 / 2
//   OutBack     1 + (s + 1)(t - 1)^3 + s(t - 1)^2 with s = 1.70158: overshoots by 10% near the end
//               (the classic Penner constant), then settles on 1.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };

// The curve's value at t; t is clamped to [0, 1] first, so callers never extrapolate by accident.
float EaseValue(Ease ease, float t);

} // namespace sb

SB_ENUM_NAMES(sb::Ease, {"Linear", sb::Ease::Linear}, {"InQuad", sb::Ease::InQuad}, {"OutQuad", sb::Ease::OutQuad},
              {"InOutQuad", sb::Ease::InOutQuad}, {"InCubic", sb::Ease::InCubic}, {"OutCubic", sb::Ease::OutCubic},
              {"InOutCubic", sb::Ease::InOutCubic}, {"OutBack", sb::Ease::OutBack});
