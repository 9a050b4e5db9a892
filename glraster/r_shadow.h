// Shadow maps: the caster pass into the two shadow targets and their projection.
// Not built yet.
#pragma once

void R_Shadow_RenderMaps();
void R_Shadow_Project();
