#pragma once
// The map's UI overlays for scene descriptions and scripts: the zoom
// switches, the mini-map, the off-screen locator, the arrow and the fight
// marker.

// The components and their asset fields by name.
void RegisterMapUiComponents();
