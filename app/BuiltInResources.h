#pragma once

namespace app {

// The resources the runner carries: "cacert.pem", the system's CA bundle at
// build time (none when the build machine had none), and the material
// "DebugMesh" of the navigation debug mesh.
void RegisterBuiltInResources();

}  // namespace app
