#pragma once
// The chase camera's component for scene descriptions.

void RegisterCameraTypes();
