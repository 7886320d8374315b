#pragma once
// Makes the map core's components known to object templates by type name.
void RegisterMapCoreComponents();
