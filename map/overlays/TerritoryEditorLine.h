#pragma once
// The outline shown while a territory rectangle is being placed: a band of
// constant width just inside the rectangle's edges with rounded outer
// corners, one mesh in one colour. One outline at a time; each draw rebuilds it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class TerritoryEditorLine {
 public:
  static constexpr const char* kMaterialPath = "Assets/Res/Territory/Material/territory_line_editor.mat";

  static TerritoryEditorLine& GetInstance();

  void SetEditorParent(engine::SceneObject* parent) { editorSceneObjectParent = parent; }
  // Band width h inside the rectangle (x, y, width, height in map units),
  // texture density d; nothing without a parent.
  void DrawEditorLine(int32_t x, int32_t y, int32_t width, int32_t height, engine::Color colour, float h, float d);
  void DeleteDrawEditorLine();

  engine::SceneObject* EditorObject() const { return editorSceneObject.Get(); }

  // Arc segments per corner minus one.
  int32_t point_count = 6;

  static void ResetForTests();

 private:
  struct Builder;
  engine::Ref<engine::SceneObject> editorSceneObject;
  engine::Ref<engine::SceneObject> editorSceneObjectParent;
  std::shared_ptr<engine::Material> objClone;
};
