#pragma once
// Registers the map ambience components and their asset fields by name
// (clouds, zombies, the weather controller and night lights). Runs by itself
// before the first scene loads.
void RegisterMapAmbienceComponents();
