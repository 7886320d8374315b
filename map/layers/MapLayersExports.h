#pragma once

// Exports the map layers' script types (NPCHideTest); once per process.
void ExportMapLayers();
