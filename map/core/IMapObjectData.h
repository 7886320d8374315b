#pragma once
// An object held by an object layer and registered in the map's object
// registry under its id: what the map needs of it to make its model.
#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

class IMapObjectData {
 public:
  virtual ~IMapObjectData() = default;
  virtual int32_t GetModelTemplateID() const = 0;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual engine::Vector3 GetScale() const = 0;
  virtual engine::Quaternion GetRotation() const = 0;
};
