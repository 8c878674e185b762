#pragma once
#include "platform/Object.h"

#include <string>
#include <string_view>

namespace sb {

class Fields;

// Authored settings shared by reference (time settings, level lists, helper texts...). Each file
// under assets/data is loaded once per run and every reference to it points at the same object.
class DataAsset : public Object {
public:
    virtual std::string_view TypeName() const;
    virtual void Reflect(Fields&) {}
    const std::string& AssetPath() const { return assetPath_; }

private:
    friend class Assets;
    std::string assetPath_;
};

} // namespace sb
