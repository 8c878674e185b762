/*
 * Names effect kinds as text, which catalogue lookup compares exactly, case included.
 */
#pragma once

namespace sb {

// Effect kinds of the effects catalogue.
struct EffectType {
    // An ordinary non-empty text: lookup passes over only rows whose type is empty.
    static constexpr const char* None = "None";
    static constexpr const char* EnemyHitEffect = "Game/EnemyHitEffect";
    static constexpr const char* AttackStartEffect = "Game/AttackStartEffect";
    static constexpr const char* AttackEffect = "Game/AttackEffect";
    static constexpr const char* PlayerRunEffect = "Game/PlayerRunEffect";
};

} // namespace sb
