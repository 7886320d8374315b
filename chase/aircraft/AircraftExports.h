#pragma once
// The aircraft's component for scene descriptions.

void RegisterAircraftTypes();
