#pragma once
#include "flow/SceneTypes.h"
#include "platform/DataAsset.h"

namespace sb {

// Which build index each content scene has. Authored once; the loader maps scene types through it.
class ScenesDataSO : public DataAsset {
public:
    void Reflect(Fields& f) override;

    // The build index of the scene of `type`; -1 (no scene) for a value outside the three types.
    int GetSceneBuildIndex(SceneTypes type) const;

    // -1 until authored, so a forgotten index names no scene instead of silently naming the first.
    int menuBuildIndex = -1;
    int levelBuildIndex = -1;
    int loadingLevelIndex = -1;
};

} // namespace sb
