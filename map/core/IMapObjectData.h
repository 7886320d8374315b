#pragma once
// An object held by an object layer and registered in the map's object
// registry under its id. KXW::Map::MapObjectData (map/layers/objects) gives
// the defaults.
#include <cstdint>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "map/core/BaseObject.h"

namespace engine {
class SceneObject;
}

class IMapObjectData {
 public:
  virtual ~IMapObjectData() = default;
  virtual bool IsDynamicEntity() const = 0;
  // The object's key in its layer and in the registry.
  virtual int32_t GetEntityID() const = 0;
  virtual int32_t GetModelTemplateID() const = 0;
  virtual void OnHide() = 0;
  virtual void OnShow() = 0;
  // The model's scene object, once the model is ready.
  virtual void OnInit(engine::SceneObject* obj) = 0;
  virtual void OnZoomChange(float zoom) = 0;
  // Exempt from activation by range.
  virtual bool IgnoreViewport() const = 0;
  virtual std::string GetAssetPath(int32_t lod) const = 0;
  // Ground-plane bounds: x and z as the rectangle's x and y.
  virtual engine::Rect GetBounds() const = 0;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual engine::Vector3 GetScale() const = 0;
  virtual engine::Quaternion GetRotation() const = 0;
  virtual void SetPosition(const engine::Vector3& pos) = 0;
  virtual void SetScale(const engine::Vector3& scale) = 0;
  virtual void SetRotation(const engine::Quaternion& rotation) = 0;
  virtual bool IsObjActive() const = 0;
  // True only when the state changed.
  virtual bool SetObjActive(bool active) = 0;
  virtual bool HasFlag(KXW::Map::ObjectFlag flag) const = 0;
  virtual void SetFlag(KXW::Map::ObjectFlag flag) = 0;
  virtual void AddFlag(KXW::Map::ObjectFlag flag) = 0;
  virtual void RemoveFlag(KXW::Map::ObjectFlag flag) = 0;
  virtual KXW::Map::ObjectFlag GetFlag() const = 0;
  // 0 for none.
  virtual int32_t GetModelLODGroupID() const = 0;
};
