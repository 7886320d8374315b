#pragma once
// A march route on the map: a ribbon along the route points with a start and
// an end marker in the route's colour. The material scrolls the texture by
// "_SpeedU" and "_SpeedV" and draws the marched part up to V = "_Split"
// differently; those values go into this route's property block, so routes
// sharing one material keep their own speeds and split.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Map {

class MarchLine {
 public:
  static constexpr const char* kSortingLayer = "March";

  // Loads a new instance of the route asset (a mesh filter and renderer on
  // its root, children "start" and "end" with sprite renderers) and creates the route.
  MarchLine(std::string id, const std::string& assetsPath, std::shared_ptr<engine::Material> mat, engine::Color color,
            std::vector<engine::Vector3> points, float speedU, float speedV, float lineWidth);
  ~MarchLine();
  MarchLine(const MarchLine&) = delete;
  MarchLine& operator=(const MarchLine&) = delete;

  // Places the markers at the ends, moves the ribbon's ends half a unit
  // inward (in `points`) and builds it; split 0.
  void Create(std::shared_ptr<engine::Material> mat, engine::Color color, std::vector<engine::Vector3>& points,
              float speedU, float speedV, float lineW);
  // The marched fraction of the route (1: all of it).
  void SetMarchedPercent(float value);
  void SetStartPointActive(bool active);
  void SetEndPointActive(bool active);
  // Redraws for new points and colour; the ends stay, and so does the split until set again.
  void RebuildMesh(const std::vector<engine::Vector3>& pts, engine::Color lineColor);
  // Destroys the scene object; the route does nothing from then on.
  void OnDestroy();

  std::shared_ptr<engine::Mesh> BuildMesh(engine::Color color, const std::vector<engine::Vector3>& points,
                                          float textureSizeRatio, float width);
  static void FixEndPoint(std::vector<engine::Vector3>& points);
  static float GetPathLength(const std::vector<engine::Vector3>& points);

  const std::string& id() const { return mId; }
  float PathLength = 0.0f;
  const std::vector<engine::Vector3>& points() const { return mPoints; }
  engine::SceneObject* sceneObject() const { return mObject.Get(); }
  float maxV() const { return _maxV; }
  engine::Color lineColor() const { return _lineColor; }
  // The routes that exist, in creation order (the map images draw them).
  static const std::vector<MarchLine*>& Live();

 private:
  std::string mId;
  std::vector<engine::Vector3> mPoints;
  engine::Ref<engine::SceneObject> mObject;
  engine::Ref<engine::MeshFilter> _meshFilter;
  engine::Ref<engine::MeshRenderer> _meshRenderer;
  float _maxV = 0.0f;
  engine::Ref<engine::SceneObject> _startPoint;
  engine::Ref<engine::SceneObject> _endPoint;
  engine::Ref<engine::SpriteRenderer> _startPointSpriteRenderer;
  engine::Ref<engine::SpriteRenderer> _endPointSpriteRenderer;
  engine::Color _lineColor;
  float _lineWidth = 1.0f;
};

}  // namespace KXW::Map
