#pragma once
#include "platform/Ref.h"

namespace sb {

class Component;

// The once-per-component-and-field error line behind `Needed`; reports are forgotten with each
// new run of the engine.
void ReportMissingRef(const Component& owner, const char* field);

// A reference the component cannot do its job without. Data files are held to it at load
// (`Fields::RequireRef`), so an empty one here is a component built in code without it, or a
// target destroyed while its owner lives on. Either way the caller skips what needs it, but not
// silently: the first miss of each component and field logs one error line naming the
// component's type, its entity and the field; later misses say nothing, so a per-frame caller
// neither floods the log nor allocates.
template <class T>
T* Needed(const Ref<T>& ref, const Component& owner, const char* field) {
    if (T* target = ref.Get()) return target;
    ReportMissingRef(owner, field);
    return nullptr;
}

} // namespace sb
