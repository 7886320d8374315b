#pragma once
// The chase vehicles' components for scene descriptions and their script exports.

namespace V07 {

void RegisterVehicleTypes();
// Once per process.
void ExportVehicleTypes();

}  // namespace V07
