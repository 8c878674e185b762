#pragma once
#include "platform/render/PrimitiveMesh.h"

namespace sb {

// The faceted shapes the characters and their weapons are built from. Every face has its own
// vertices and one normal, so the figures read as flat-shaded low-poly pieces however they are
// lit. Each fits the unit box centred on the origin (±0.5 on every axis) and is scaled per piece.

// An eight-sided column (a square with its vertical edges chamfered), full size at the top
// (y = +0.5) and narrowing to kTaperedBoxBottom of that at the bottom: a limb thick at its joint,
// a torso broad at the shoulders, a head wider at the crown than at the chin.
inline constexpr float kTaperedBoxBottom = 0.72f;
void BuildTaperedBox(MeshData& m);

// A straight blade along +z, from its flat base at z = -0.5 to its point at z = +0.5: a diamond
// cross-section (edges at x = ±0.5, ridge at y = ±0.5) that runs full width to where the point
// begins and then closes to the tip.
void BuildBlade(MeshData& m);

} // namespace sb
