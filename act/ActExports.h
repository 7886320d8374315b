#pragma once
// The act system's component types for scene descriptions.

void RegisterActTypes();
