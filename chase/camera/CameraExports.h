#pragma once
// The chase camera's component for scene descriptions and its script exports.

void RegisterCameraTypes();
// Once per process.
void ExportCameraTypes();
