#pragma once
// The chase vehicles' components for scene descriptions.

namespace V07 {

void RegisterVehicleTypes();

}  // namespace V07
