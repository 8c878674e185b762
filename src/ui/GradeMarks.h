#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/ui/Image.h"

#include <vector>

namespace sb {

// A row of mark images (stars): each is drawn in `earnedColor` when its mark was earned and in
// `emptyColor` when not, so a player reads a level's grade at a glance.
class GradeMarks final : public Component {
public:
    void Reflect(Fields& f) override;

    std::vector<Ref<Image>> marks;
    Color earnedColor{1.0f, 0.824f, 0.247f, 1.0f};
    Color emptyColor{1, 1, 1, 0.18f};

    // The first `count` marks earned, the rest empty.
    void ShowCount(int count);
    // Mark i earned when earned[i] holds.
    void ShowEach(const std::vector<bool>& earned);
};

} // namespace sb
