/*
 * Colours a row of mark images as earned or empty, either by a count or by one flag per mark.
 */
#include "ui/GradeMarks.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(GradeMarks);

void GradeMarks::Reflect(Fields& f) {
    f("marks", marks);
    f("earnedColor", earnedColor);
    f("emptyColor", emptyColor);
}

void GradeMarks::ShowCount(int count) {
    for (size_t i = 0; i < marks.size(); ++i)
        if (Image* image = marks[i].Get()) image->color = static_cast<int>(i) < count ? earnedColor : emptyColor;
}

// A flag list shorter than the row leaves the remaining marks empty, and flags beyond the row are
// ignored.
void GradeMarks::ShowEach(const std::vector<bool>& earned) {
    for (size_t i = 0; i < marks.size(); ++i)
        if (Image* image = marks[i].Get()) image->color = i < earned.size() && earned[i] ? earnedColor : emptyColor;
}

} // namespace sb
