#pragma once

// Exports the map core's script types (MapView, SceneObjectPool); once per process.
void ExportMapCore();
