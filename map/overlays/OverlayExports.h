#pragma once

// Registers the overlays' components and their asset fields by name (LodBase,
// LodTerritoryLine). Runs by itself before the first scene loads.
void RegisterMapOverlayComponents();

// Exports KXW.Map.MarchLine, TerritoryMgr's tile operations and TerritoryTile; once per process.
void ExportMapOverlays();
