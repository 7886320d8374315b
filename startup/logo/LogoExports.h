#pragma once
// The boot object and the loading screen as component types of scene
// descriptions (before the first scene loads) and as script types.
void RegisterLogoTypes();
