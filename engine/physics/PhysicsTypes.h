#pragma once
// The physics components' registration with the component factory (with the
// fields scene descriptions set) and their script exports.

namespace engine {

void RegisterPhysicsTypes();

}  // namespace engine
