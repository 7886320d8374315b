/*
 * Keeps the transform, template id, active flag and bounds of one placed model. The constructor
 * and the placement setters recompute the bounds from the template, so GetBounds can return a
 * stored rectangle. The record holds no template pointer: bounds and asset paths look the template
 * up by id each time.
 */
#include "map/layers/objects/MapObjectData.h"

#include "map/core/Map.h"
#include "map/core/ModelTemplate.h"
#include "map/core/Utils.h"

namespace KXW::Map {

ModelData::ModelData(int32_t id, ObjectFlag flag, const engine::Vector3& position, const engine::Quaternion& rotation,
                     const engine::Vector3& scale, int32_t modelTemplateID)
    : MapObjectData(id, flag),
      mModelTemplateID(modelTemplateID),
      mBounds(0, 0, 0, 0),
      mPosition(position),
      mScale(scale),
      mRotation(rotation) {
  UpdateBounds();
}

void ModelData::UpdateBounds() {
  ModelTemplate* t = ModelTemplate::Find(mModelTemplateID);
  mBounds = t ? Utils::TransformRect(t->bounds(), mPosition, mScale, mRotation) : engine::Rect(0, 0, 0, 0);
}

std::string ModelData::GetAssetPath(int32_t lod) const {
  ModelTemplate* t = ModelTemplate::Find(mModelTemplateID);
  return t ? t->GetLODAssetPath(lod) : std::string();
}

void ModelData::SetPosition(const engine::Vector3& pos) {
  mPosition = pos;
  // For template 0 the lookup is skipped and the bounds stay as they were.
  if (mModelTemplateID != 0) UpdateBounds();
}

void ModelData::SetScale(const engine::Vector3& scale) {
  mScale = scale;
  if (mModelTemplateID != 0) UpdateBounds();
}

void ModelData::SetRotation(const engine::Quaternion& rotation) {
  mRotation = rotation;
  if (mModelTemplateID != 0) UpdateBounds();
}

// True only on a real flip; the layer data relies on this to leave out repeated callbacks.
bool ModelData::SetObjActive(bool active) {
  if (mIsActive == active) return false;
  mIsActive = active;
  return true;
}

}  // namespace KXW::Map
