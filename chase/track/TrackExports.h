#pragma once
// The track's components for scene descriptions and its script exports.

void RegisterTrackTypes();
// Once per process.
void ExportTrackTypes();
