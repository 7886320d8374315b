#pragma once
// The track's components for scene descriptions.

void RegisterTrackTypes();
