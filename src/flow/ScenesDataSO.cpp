/*
 * Turns a scene type into the build index that loading and unloading work with. The three indices
 * are authored data: Reflect exposes them by name and states the rules they must meet, and
 * GetSceneBuildIndex reads them back without checking them again.
 */
#include "flow/ScenesDataSO.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_DATA_ASSET(ScenesDataSO);

void ScenesDataSO::Reflect(Fields& f) {
    f("menuBuildIndex", menuBuildIndex);
    f("levelBuildIndex", levelBuildIndex);
    f("loadingLevelIndex", loadingLevelIndex);
    // Loading and unloading go by build index, so each scene needs its own valid one.
    f.Require(menuBuildIndex >= 0, "menuBuildIndex", "must be set to the menu scene's build index");
    f.Require(levelBuildIndex >= 0, "levelBuildIndex", "must be set to the level scene's build index");
    f.Require(loadingLevelIndex >= 0, "loadingLevelIndex", "must be set to the loading scene's build index");
    f.Require(menuBuildIndex != levelBuildIndex && menuBuildIndex != loadingLevelIndex &&
                  levelBuildIndex != loadingLevelIndex,
              "levelBuildIndex", "the menu, level and loading scenes must have different build indices");
}

int ScenesDataSO::GetSceneBuildIndex(SceneTypes type) const {
    switch (type) {
    case SceneTypes::Menu: return menuBuildIndex;
    case SceneTypes::Level: return levelBuildIndex;
    case SceneTypes::LoadingLevel: return loadingLevelIndex;
    }
    // Reached only by a value cast in from outside the enum; with no default case, compilers can
    // still warn when a new scene type is left out above.
    return -1;
}

} // namespace sb
