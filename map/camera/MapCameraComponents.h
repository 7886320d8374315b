#pragma once

// Registers the map camera's components and their editor-set fields by name,
// so map templates can carry them. Runs by itself before the first scene
// loads; calling it again changes nothing.
void RegisterMapCameraComponents();
