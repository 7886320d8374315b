#pragma once
// The act system's component types for scene descriptions and its script exports.

void RegisterActTypes();
// Once per process.
void ExportActTypes();
