#pragma once
// The engine types that scripts drive, exported under "engine.": objects,
// scene objects, components, behaviours, transforms, time, application,
// preferences, vectors, quaternions and colours. Every environment gets them.
#include <string_view>

namespace engine {
class Component;
}

namespace engine::lua {

// Declares the engine's exports once per process.
void ExportEngineTypes();

// Whether a component is of the exported (or factory) type `typeName`,
// derived types included: "engine.Behaviour", "KXW.Logo".
bool ComponentIs(const Component* c, std::string_view typeName);

}  // namespace engine::lua
