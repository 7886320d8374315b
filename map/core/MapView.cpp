/*
 * Builds and keeps the scene objects around a map: root, camera, pool root and centre marker. The
 * constructor finds or makes them, creates the reusable pool, whose objects come from
 * LoadSceneObject, and last hands itself to the current map. Object views then record themselves
 * here by id. OnDestroy takes the scene objects down, while the destructor just detaches the view
 * from the map.
 */
#include "map/core/MapView.h"

#include "boot/resources/ResourceMgr.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "map/core/Map.h"
#include "map/core/RenderTextureModel.h"
#include "map/core/Utils.h"

using engine::SceneObject;

MapView::MapView(const engine::Vector3& viewCenter, MapCamera* camera)
    : mEditorMode(Map::currentMap && Map::currentMap->isEditorMode()) {
  SceneObject* root = SceneObject::Find("MapRoot");
  if (!root) {
    // Editor mode expects to make its own root, so the missing one is reported in game mode alone.
    if (!mEditorMode) engine::Log::Warning("Can't find map root MapRoot");
    root = SceneObject::Create("MapRoot");
  }
  mRoot = root;
  if (!camera) {
    if (SceneObject* existing = SceneObject::Find("MapCamera")) {
      camera = existing->GetComponent<MapCamera>();
    } else {
      SceneObject* o = SceneObject::Create("MapCamera");
      camera = o->AddComponent<MapCamera>();
      o->GetTransform()->SetParent(root->GetTransform(), true);
    }
  }
  mCamera = camera;
  SceneObject* pool = SceneObject::Create("Pool Objects");
  pool->hideFlags = engine::HideFlags::HideInHierarchy;
  mPoolObjectRoot = pool;
  SceneObject* marker = engine::Primitives::Create(engine::PrimitiveType::Sphere);
  // The parent is set before the world position, so the marker stands at viewCenter even if the
  // root is moved or scaled.
  marker->GetTransform()->SetParent(root->GetTransform(), true);
  marker->SetActive(false);
  marker->GetTransform()->SetPosition(viewCenter);
  mViewCenter = marker;
  // The loader captures this, so the pool must not be used after the view is gone; the view owns
  // it for that reason.
  mReusablePool = std::make_unique<SceneObjectPool>([this](const std::string& path) { return LoadSceneObject(path); });
  mRenderToTextureManager = std::make_unique<ModelTemplateRenderToTextureSceneObjectManager>(root->GetTransform());
  // Registration comes last, so the map receives a view whose pool and managers already exist.
  if (Map* map = Map::currentMap) map->SetView(this);
}

SceneObjectPool* MapView::CurrentReusablePool() {
  Map* map = Map::currentMap;
  MapView* view = map ? map->view() : nullptr;
  return view ? view->reusableSceneObjectPool() : nullptr;
}

SceneObject* MapView::LoadSceneObject(const std::string& path) {
  SceneObject* obj = nullptr;
  if (path == "_Dummy") {
    obj = SceneObject::Create("Dummy");
  } else if (!path.empty()) {
    obj = ResourceMgr::LoadSceneObject(path);
  }
  // Reached for an empty path as well as for a failed load, so callers get an object either way.
  // The cube makes the gap visible in the editor.
  if (!obj) {
    obj = SceneObject::Create(path);
    if (mEditorMode) {
      SceneObject* cube = engine::Primitives::Create(engine::PrimitiveType::Cube);
      cube->GetTransform()->SetParent(obj->GetTransform(), false);
      cube->GetTransform()->SetLocalScale({10, 10, 10});
    }
  }
  engine::Transform* t = obj->GetTransform();
  // Looks at direct children and stops at the first match, so a second "mesh_outline" would get no
  // component.
  for (size_t i = 0; i < t->ChildCount(); ++i) {
    SceneObject* child = t->GetChild(i)->GetSceneObject();
    if (child->Name() == "mesh_outline") {
      child->AddComponent<AutoHideOutline>();
      break;
    }
  }
  return obj;
}

engine::Vector2 MapView::GetViewportSizeFromScreen() {
  MapCamera* camera = mCamera.Get();
  // Without a camera the size is a default vector.
  return camera ? KXW::Map::Utils::GetViewportSizeFromScreen(*camera) : engine::Vector2{};
}

void MapView::SetVisible(bool visible) {
  if (SceneObject* r = mRoot.Get()) r->SetActive(visible);
}

void MapView::SetActive(bool active) {
  SetVisible(active);
  SetViewCenterActive(active);
}

void MapView::SetViewCenterActive(bool active) {
  if (SceneObject* m = mViewCenter.Get()) m->SetActive(active);
}

void MapView::MoveViewport(const engine::Vector3& offset, bool moveCamera) {
  if (moveCamera) {
    if (SceneObject* proxy = mCameraProxy.Get()) {
      engine::Transform* t = proxy->GetTransform();
      t->SetPosition(t->Position() + offset);
    }
  }
  if (SceneObject* m = mViewCenter.Get()) {
    engine::Transform* t = m->GetTransform();
    // The marker drops the height: an offset of (3, 7, 5) moves it by (3, 0, 5).
    t->SetPosition(t->Position() + engine::Vector3(offset.x, 0, offset.z));
  }
}

// Stores a plain pointer and replaces an earlier view of the same id. The view is not owned here,
// so it has to be removed before it dies, as MapObjectView::OnDestroy does.
void MapView::AddMapObjectView(int32_t id, MapObjectView* view) { mMapObjectViews.Set(id, view); }

void MapView::RemoveMapObjectView(int32_t id, MapObjectView* view) {
  (void)view;
  // Removal goes by id alone, whichever view the entry names.
  mMapObjectViews.Remove(id);
}

MapObjectView* MapView::GetMapObjectView(int32_t id) const {
  MapObjectView* const* v = mMapObjectViews.Find(id);
  return v ? *v : nullptr;
}

void MapView::ClearCachedSceneObjects(const std::string& assetPath) {
  if (mReusablePool) mReusablePool->Clear(assetPath);
}

std::shared_ptr<engine::Mesh> MapView::CreateBoundsMesh(float width, float height, bool offset) {
  auto mesh = std::make_shared<engine::Mesh>();
  // With offset the rectangle is centred on the origin: 4 by 2 starts at (-2, -1) and ends at (2,
  // 1). Without it the first corner is the origin.
  const engine::Vector2 a = offset ? engine::Vector2(-width / 2, -height / 2) : engine::Vector2(0, 0);
  mesh->vertices = {{a.x, 0, a.y}, {a.x + width, 0, a.y}, {a.x + width, 0, a.y + height}, {a.x, 0, a.y + height}};
  // Each pair of indices is one edge, and the last pair, 3 and 0, closes the outline.
  mesh->SetIndices({0, 1, 1, 2, 2, 3, 3, 0}, engine::MeshTopology::Lines);
  mesh->RecalculateBounds();
  return mesh;
}

SceneObject* MapView::CreateBounds(float width, float height, const engine::Color& color, bool offset) {
  SceneObject* o = SceneObject::Create("XZSquareBounds");
  o->hideFlags = engine::HideFlags::HideInHierarchy;
  // The mesh is a unit square and the scale set below gives the size, so an offset square of 30 by
  // 20 runs from -15 to 15 and from -10 to 10.
  o->AddComponent<engine::MeshFilter>()->SetSharedMesh(CreateBoundsMesh(1, 1, offset));
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  // If the shader is not found, the object is still returned, without a material set.
  if (auto shader = engine::Shader::Find("Unlit/Color")) {
    auto material = engine::Shader::NewMaterial(*shader);
    material->SetColor("_Color", color);
    renderer->SetSharedMaterial(material);
  }
  renderer->shadowCastingMode = engine::ShadowCastingMode::Off;
  o->SetActive(true);
  o->GetTransform()->SetLocalScale({width, 1, height});
  return o;
}

void MapView::SetViewBoundsVisible(bool visible) {
  engine::patch::PatchRegistry::Run("MapView.SetViewBoundsVisible", visible);
}

void MapView::PostInitialize() { engine::patch::PatchRegistry::Run("MapView.PostInitialize"); }

void MapView::CreateViewBounds() { engine::patch::PatchRegistry::Run("MapView.CreateViewBounds"); }

MapView::~MapView() {
  // A newer view may have taken this one's place in the map, and it must not be cleared.
  if (Map::currentMap && Map::currentMap->view() == this) Map::currentMap->SetView(nullptr);
}

void MapView::OnDestroy() {
  // The pool and the render manager are shut down before the scene objects below are destroyed,
  // the pool's root among them.
  if (mReusablePool) mReusablePool->OnDestroy();
  mReusablePool.reset();
  if (mRenderToTextureManager) mRenderToTextureManager->OnDestroy();
  mRenderToTextureManager.reset();
  KXW::Map::Utils::DestroySceneObject(mViewCenter.Get());
  mViewCenter = nullptr;
  // In game mode the root stays in the scene, where the next view finds it by name.
  if (mEditorMode) {
    KXW::Map::Utils::DestroySceneObject(mRoot.Get());
    mRoot = nullptr;
  }
  KXW::Map::Utils::DestroySceneObject(mPoolObjectRoot.Get());
  mPoolObjectRoot = nullptr;
}
