#pragma once
// The aircraft's component for scene descriptions and its script exports.

void RegisterAircraftTypes();
// Once per process.
void ExportAircraftTypes();
