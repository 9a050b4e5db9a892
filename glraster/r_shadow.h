// Shadow maps: the casters drawn from the level's light in a flat shadow colour into two
// render targets (static: static casters and model plants, redrawn when the light moves or the
// density changes; dynamic: dynamic casters, every frame), then projected onto the terrain and
// the receivers.
#pragma once

class RenderTarget;

void R_Shadow_CreateTargets();
void R_Shadow_FreeTargets();
void R_Shadow_RenderMaps();
void R_Shadow_Project();

// For tests: the targets (null when missing) and whether each is usable.
RenderTarget *R_Shadow_Target(bool dynamic, bool *ok);
