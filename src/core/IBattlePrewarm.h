#pragma once

namespace sb {

// A part of a level that spawns things during its battle (a gun's bullets) and makes them ahead,
// while the level is built, so the battle allocates nothing for them. `reach` is the longest
// straight line inside the level in metres (the diagonal of its colliders' bounds): nothing that
// flies straight through it stays longer than reach / speed.
class IBattlePrewarm {
public:
    virtual ~IBattlePrewarm() = default;
    virtual void PrewarmForBattle(float reach) = 0;
};

} // namespace sb
