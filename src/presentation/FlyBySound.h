#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/audio/SoundClip.h"

namespace sb {

// The crack of a bullet passing close to the player, once per flight.
class FlyBySound final : public Component {
public:
    std::string_view TypeName() const override { return "FlyBySound"; }
    void Reflect(Fields& f) override;

    Ref<SoundClip> clip;
    float radius = 1.5f; // metres from the player, across the ground

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

private:
    Ref<Entity> player_;
    bool armed_ = false;
};

} // namespace sb
