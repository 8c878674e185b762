#pragma once
#include "ui/ScreenBase.h"

namespace sb {

// Covers the scene while a level loads; all it shows is authored in its template.
class LoadingScreen final : public ScreenBase {};

} // namespace sb
