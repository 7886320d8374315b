#pragma once
// The records of placed objects: the base record with the interface's
// defaults, and the record of one placed model.
#include <cstdint>
#include <string>

#include "map/core/BaseObject.h"
#include "map/core/IMapObjectData.h"

namespace KXW::Map {

class MapObjectData : public BaseObject, public IMapObjectData {
 public:
  MapObjectData(int32_t id, ObjectFlag flag) : BaseObject(id, flag) {}

  void OnDestroy() override {}
  bool IsDynamicEntity() const override { return false; }
  int32_t GetEntityID() const override { return id(); }
  void OnHide() override {}
  void OnShow() override {}
  void OnInit(engine::SceneObject*) override {}
  void OnZoomChange(float) override {}
  bool IgnoreViewport() const override { return false; }
  bool HasFlag(ObjectFlag f) const override { return HasObjectFlag(f); }
  void SetFlag(ObjectFlag f) override { SetObjectFlag(f); }
  void AddFlag(ObjectFlag f) override { AddObjectFlag(f); }
  void RemoveFlag(ObjectFlag f) override { RemoveObjectFlag(f); }
  ObjectFlag GetFlag() const override { return flag(); }
  int32_t GetModelLODGroupID() const override { return 0; }
};

class ModelData : public MapObjectData {
 public:
  // The bounds are the template's rectangle moved to the placement; empty for template 0 or an unknown one.
  ModelData(int32_t id, ObjectFlag flag, const engine::Vector3& position, const engine::Quaternion& rotation,
            const engine::Vector3& scale, int32_t modelTemplateID);

  std::string GetAssetPath(int32_t lod) const override;
  engine::Rect GetBounds() const override { return mBounds; }
  int32_t GetModelTemplateID() const override { return mModelTemplateID; }
  void SetModelTemplateID(int32_t id) { mModelTemplateID = id; }
  engine::Vector3 GetPosition() const override { return mPosition; }
  engine::Vector3 GetScale() const override { return mScale; }
  engine::Quaternion GetRotation() const override { return mRotation; }
  // The bounds follow the placement, so a moved object is culled and indexed where it stands.
  void SetPosition(const engine::Vector3& pos) override;
  void SetScale(const engine::Vector3& scale) override;
  void SetRotation(const engine::Quaternion& rotation) override;
  bool IsObjActive() const override { return mIsActive; }
  bool SetObjActive(bool active) override;

  // The quad tree's culling counter; 0 outside a pass.
  int32_t visibilityValue = 0;

 private:
  void UpdateBounds();

  int32_t mModelTemplateID;
  engine::Rect mBounds;
  engine::Vector3 mPosition;
  engine::Vector3 mScale;
  engine::Quaternion mRotation;
  bool mIsActive = false;
};

// Read by nothing in this system.
struct RotateScaleData {
  RotateScaleData(const engine::Vector3& scale, const engine::Quaternion& rotation) : scale(scale), rotation(rotation) {}
  engine::Vector3 scale;
  engine::Quaternion rotation;
};

}  // namespace KXW::Map
