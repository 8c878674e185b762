/*
 * Binds the helper text to its data key for reflection.
 */
#include "ui/HelperInfoBase.h"

#include "platform/Reflect.h"

namespace sb {

void HelperInfoBase::Reflect(Fields& f) { f("HelperText", HelperText); }

} // namespace sb
