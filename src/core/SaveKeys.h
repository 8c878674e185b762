#pragma once

namespace sb::Tags {

// Keys of the save store.
struct SaveKeys {
    static constexpr const char* LevelsCompletedCount = "levels-completed-count";
};

} // namespace sb::Tags
