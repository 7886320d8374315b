#pragma once
// Registers the overlays' components and their asset fields by name (LodBase,
// LodTerritoryLine). Runs by itself before the first scene loads.
void RegisterMapOverlayComponents();
