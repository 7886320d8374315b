#pragma once
// The map's UI overlays for scene descriptions and scripts: the zoom
// switches, the mini-map, the off-screen locator, the arrow and the fight
// marker. Both run by themselves before the first scene loads.

// The components and their asset fields by name.
void RegisterMapUiComponents();
// LodLayerMgr and LodData, MiniMap, Locator, ArrowController, UIFightHead; once per process.
void ExportMapUi();
