#pragma once

// Exports the map core's script types (MapView, SceneObjectPool, KXW.Map.MapData, MapLODManager, KXW.Map.ModelTemplate); once per process.
void ExportMapCore();
