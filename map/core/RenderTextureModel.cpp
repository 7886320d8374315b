/*
 * Gives each model template one top-down picture and shows it on flat quads.
 * RenderTextureModel::Require asks the current map's manager for a quad; the manager reuses an
 * idle one, or borrows an instance from the view's pool, renders it if the template has no picture
 * yet, sizes a quad to its bounds and returns the instance. Quads of one template share its
 * texture, so Update refreshes them by rendering into it again. Releasing a model puts its quad on
 * the idle list for the same template id.
 */
#include "map/core/RenderTextureModel.h"

#include <algorithm>
#include <exception>

#include "core/log/D.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/LayerHelper.h"
#include "map/core/Map.h"
#include "map/core/MapView.h"
#include "map/core/ModelTemplate.h"
#include "map/core/SceneObjectBoundsCalculator.h"
#include "map/core/SceneObjectPool.h"
#include "map/core/Utils.h"

namespace {

constexpr int kPoolCapacity = 1000;
constexpr int kTemplateTextureSize = 512;
constexpr float kTemplateCameraDistance = 40;
constexpr float kMinUpdateDistance = 10;
constexpr float kQuadLift = 0.05f;

int RenderLayer() { return engine::Layers::NameToLayer("RenderToTexture"); }
int RenderMask() { return 1 << (RenderLayer() % 32); }

engine::SceneObject* Child(const char* name, engine::Transform* parent) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  if (parent) o->GetTransform()->SetParent(parent, false);
  return o;
}

bool InEditor() { return Map::currentMap && Map::currentMap->isEditorMode(); }

// Destroy waits for the end of the frame; an editor map destroys at once. Without a current map
// this takes the delayed path, so editor teardown must run while Map::currentMap is still set.
void DestroyNowOrLater(engine::Object* o) {
  if (!o) return;
  if (InEditor()) {
    engine::Object::DestroyImmediate(o);
  } else {
    engine::Object::Destroy(o);
  }
}

}  // namespace

// ---- rendering an object into a texture ----

RenderObjectToTexture::RenderObjectToTexture(engine::Camera* camera, engine::Transform* parent) {
  engine::SceneObject* root = Child("RenderObjectToTexture", parent);
  root->hideFlags = engine::HideFlags::HideInHierarchy;
  mRoot = root;
  // A camera passed in is taken over too: the settings below overwrite its own, but OnDestroy
  // leaves it alive because mDestroyCamera stays false.
  if (!camera) {
    camera = Child("Camera", root->GetTransform())->AddComponent<engine::Camera>();
    mDestroyCamera = true;
  }
  mCamera = camera;
  camera->cullingMask = RenderMask();
  camera->orthographic = true;
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  // Alpha 0 leaves the pixels around the object transparent, so the quad's Unlit/Transparent
  // material shows what lies behind it there.
  camera->backgroundColor = engine::Color(0, 0, 0, 0);
  camera->nearClipPlane = 0.1f;
  camera->farClipPlane = 100000;
  camera->depth = 1;
  // Disabled so that the engine does not draw with it every frame; Render switches it on for its
  // own call.
  camera->SetEnabled(false);
  CreateReplacementCamera();
}

void RenderObjectToTexture::CreateReplacementCamera() {
  mReplacementCamera = Child("Replacement Camera", mRoot.Get() ? mRoot->GetTransform() : nullptr)
                           ->AddComponent<engine::Camera>();
}

void RenderObjectToTexture::CreateLight() {
  if (mLight.Get()) return;
  engine::SceneObject* o = Child("Light", mRoot.Get() ? mRoot->GetTransform() : nullptr);
  engine::Light* light = o->AddComponent<engine::Light>();
  light->SetEnabled(false);
  light->cullingMask = RenderMask();
  light->type = engine::LightType::Directional;
  light->color = engine::Color(233 / 255.0f, 212 / 255.0f, 166 / 255.0f, 1);
  o->GetTransform()->SetPosition({424.6f, 10.6f, 63.9f});
  o->GetTransform()->SetRotation(engine::Quaternion::Euler(66.703f, -56.319f, 16.689f));
  mLight = light;
}

void RenderObjectToTexture::SetRenderTextureSize(int width, int height) {
  if (mRenderTexture && mRenderTexture->Width() == width && mRenderTexture->Height() == height) return;
  if (mRenderTexture) engine::Object::Destroy(mRenderTexture.get());
  mRenderTexture = engine::RenderTexture::Make(width, height, 24);
}

void RenderObjectToTexture::SetCameraPosition(engine::SceneObject* obj, const engine::Vector3& objCenter,
                                              float objectWidth, float objectHeight, float cameraDistance,
                                              bool renderFront) {
  (void)obj;
  engine::Camera* cam = mCamera.Get();
  if (!cam) return;
  // orthographicSize is half the visible height, so an object 6 wide and 4 deep gives size 2 and
  // aspect 1.5 and fills the frame. A square texture then holds a stretched picture, which a 6 by
  // 4 quad stretches back. Zero height takes aspect 1 to avoid dividing by zero.
  cam->orthographicSize = objectHeight * 0.5f;
  cam->SetAspect(objectHeight != 0 ? objectWidth / objectHeight : 1.0f);
  engine::Transform* t = cam->GetTransform();
  // The projection is orthographic, so distance does not change the scale, only what the near
  // plane cuts. At distance 40 with a near plane of 0.1, parts more than 39.9 from the centre
  // towards the camera are lost.
  if (renderFront) {
    t->SetPosition(objCenter + engine::Vector3(0, 0, 1) * cameraDistance);
    t->LookAt(objCenter, engine::Vector3(0, 1, 0));
  } else {
    t->SetPosition(objCenter + engine::Vector3(0, 1, 0) * cameraDistance);
    // The view runs along y, so y cannot be the up vector. With z instead, the top of the picture
    // is the +z side, as the uv in CreateMesh expects.
    t->LookAt(objCenter, engine::Vector3(0, 0, 1));
  }
}

void RenderObjectToTexture::Render(engine::SceneObject* obj, bool renderFront, float cameraExtraDistance,
                                   const std::shared_ptr<engine::RenderTexture>& customRenderTexture, bool hasLight,
                                   bool useReplacementCamera, const engine::Bounds& overrideBounds) {
  engine::Camera* cam = mCamera.Get();
  if (!cam || !obj) return;
  if (hasLight) {
    CreateLight();
    mLight->SetEnabled(true);
  }
  cam->GetSceneObject()->SetActive(true);
  cam->SetEnabled(true);
  // Zero extents count as no override, so a default Bounds() frames the object where it now
  // stands, without resetting its transform.
  const engine::Bounds bounds = overrideBounds.extents == engine::Vector3(0, 0, 0)
                                    ? SceneObjectBoundsCalculator::CalculateBounds(obj, false)
                                    : overrideBounds;
  const engine::Vector3 size = bounds.Size();
  std::shared_ptr<engine::RenderTexture> target = customRenderTexture;
  if (!target) {
    SetRenderTextureSize(mTextureSize, mTextureSize);
    target = mRenderTexture;
  }
  if (target) target->wrapMode = engine::TextureWrapMode::Clamp;
  SetCameraPosition(obj, bounds.center, size.x, renderFront ? size.y : size.z, cameraExtraDistance, renderFront);
  // The object is on the render layer just until RestoreLayerRecursively. Keep the two paired with
  // no return between them, since the manager hands the instance back to a shared pool afterwards.
  LayerHelper::BeginSetLayerRecursively(obj, RenderLayer());
  cam->targetTexture = target;
  cam->Render();
  if (useReplacementCamera) {
    if (engine::Camera* replacement = mReplacementCamera.Get()) {
      // CopyFrom brings the first pass's placement and target along but also its clear flags, so
      // those are set after it; Nothing keeps the first picture and draws over it.
      replacement->CopyFrom(*cam);
      replacement->clearFlags = engine::CameraClearFlags::Nothing;
      replacement->RenderWithShader(engine::Shader::Find("Varnholt/ReplacementShader"), "RenderType");
    }
  }
  LayerHelper::RestoreLayerRecursively(obj);
  cam->SetEnabled(false);
  cam->GetSceneObject()->SetActive(false);
  if (hasLight) mLight->SetEnabled(false);
}

std::shared_ptr<engine::Texture2D> RenderObjectToTexture::ToTexture2D(
    const std::shared_ptr<engine::RenderTexture>& renderTexture) {
  if (!renderTexture) return nullptr;
  const int w = renderTexture->Width(), h = renderTexture->Height();
  // RGB24 has no alpha, so the transparent surroundings come out in the black background colour.
  auto tex = std::make_shared<engine::Texture2D>("", w, h, engine::TextureFormat::RGB24, false, false);
  tex->wrapMode = engine::TextureWrapMode::Clamp;
  // ReadPixels reads from the active render texture, so it has to be set first. Afterwards the
  // active texture is null, not whatever was active before.
  engine::RenderTexture::SetActive(renderTexture);
  tex->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
  tex->Apply();
  engine::RenderTexture::SetActive(nullptr);
  return tex;
}

bool RenderObjectToTexture::SaveTexture(const std::shared_ptr<engine::RenderTexture>& renderTexture,
                                        const std::string& path) {
  auto tex = ToTexture2D(renderTexture);
  if (!tex) return false;
  try {
    engine::File::WriteAllBytes(path, tex->EncodeToPNG());
    return true;
  } catch (const std::exception& e) {
    std::string msg = "SaveTexture: cannot write ";
    msg += path;
    msg += ": ";
    msg += e.what();
    engine::Log::Error(msg);
    return false;
  }
}

void RenderObjectToTexture::OnDestroy(bool isEditor) {
  auto destroy = [isEditor](engine::Object* o) {
    if (!o) return;
    if (isEditor) {
      engine::Object::DestroyImmediate(o);
    } else {
      engine::Object::Destroy(o);
    }
  };
  if (mRenderTexture) destroy(mRenderTexture.get());
  // A camera of its own is destroyed at once in either mode, while one that was passed in is left
  // alone. The refs cleared below let a second call find nothing to destroy.
  if (mDestroyCamera) {
    if (engine::Camera* cam = mCamera.Get()) engine::Object::DestroyImmediate(cam->GetSceneObject());
  }
  destroy(mRoot.Get());
  mRoot = nullptr;
  mCamera = nullptr;
  mReplacementCamera = nullptr;
  mLight = nullptr;
  mRenderTexture.reset();
}

// ---- the per-template pictures and quads ----

ModelTemplateRenderToTextureSceneObjectManager::ModelTemplateRenderToTextureSceneObjectManager(
    engine::Transform* parent)
    : mParent(parent) {
  if (InEditor()) mRenderObjectToTexture = std::make_unique<RenderObjectToTexture>(nullptr, parent);
}

RenderObjectToTexture& ModelTemplateRenderToTextureSceneObjectManager::Renderer() {
  if (!mRenderObjectToTexture) mRenderObjectToTexture = std::make_unique<RenderObjectToTexture>(nullptr, mParent.Get());
  return *mRenderObjectToTexture;
}

std::shared_ptr<engine::RenderTexture> ModelTemplateRenderToTextureSceneObjectManager::GetRenderTexture(
    int32_t modelTemplateID) const {
  auto it = mRenderTextures.find(modelTemplateID);
  return it == mRenderTextures.end() ? nullptr : it->second;
}

size_t ModelTemplateRenderToTextureSceneObjectManager::idleCount(int32_t modelTemplateID) const {
  auto it = mModelTemplateRenderTextures.find(modelTemplateID);
  return it == mModelTemplateRenderTextures.end() ? 0 : it->second.size();
}

engine::SceneObject* ModelTemplateRenderToTextureSceneObjectManager::Require(int32_t modelTemplateID,
                                                                             const engine::Vector3& position,
                                                                             const engine::Vector3& scale,
                                                                             const engine::Quaternion& rotation) {
  auto& idle = mModelTemplateRenderTextures[modelTemplateID];
  engine::SceneObject* quad = nullptr;
  // An idle entry is a Ref, so its quad may have been destroyed since the release; that slot is
  // then dropped and a new quad is made.
  if (!idle.empty()) {
    quad = idle.back().Get();
    idle.pop_back();
  }
  if (!quad) quad = CreateRenderTextureAndSceneObject(modelTemplateID);
  if (!quad) return nullptr;
  engine::Transform* t = quad->GetTransform();
  // The lift keeps the quad out of the plane of ground at the same height: (10, 0, 20) becomes
  // (10, 0.05, 20). The mesh already carries the model's offset from its pivot, so no centring is
  // needed.
  t->SetPosition(position + engine::Vector3(0, kQuadLift, 0));
  t->SetRotation(rotation);
  t->SetLocalScale(scale);
  quad->SetActive(true);
  return quad;
}

// Takes the LOD 0 asset at the origin, unrotated and at unit scale, so its bounds are relative to
// the pivot and the quad's own rotation and scale apply on top. The caller must return the
// instance to the pool under the path filled in here.
engine::SceneObject* ModelTemplateRenderToTextureSceneObjectManager::TakeInstance(int32_t modelTemplateID,
                                                                                  std::string& path) const {
  auto* temp = KXW::Map::ModelTemplate::Find(modelTemplateID);
  SceneObjectPool* pool = MapView::CurrentReusablePool();
  if (!temp || !pool) return nullptr;
  path = temp->GetLODAssetPath(0);
  return pool->Require(path, engine::Vector3(0, 0, 0), engine::Vector3(1, 1, 1), engine::Quaternion::Identity());
}

engine::SceneObject* ModelTemplateRenderToTextureSceneObjectManager::CreateRenderTextureAndSceneObject(
    int32_t modelTemplateID) {
  std::string path;
  engine::SceneObject* instance = TakeInstance(modelTemplateID, path);
  if (!instance) {
    D::Error("render-texture model: no model template {0} on the current map", modelTemplateID);
    return nullptr;
  }
  // This inserts an entry, so it comes after the null check: a null texture left behind for an id
  // without an instance would make Update render into the renderer's own texture.
  std::shared_ptr<engine::RenderTexture>& texture = mRenderTextures[modelTemplateID];
  if (!texture) {
    texture = engine::RenderTexture::Make(kTemplateTextureSize, kTemplateTextureSize, 16);
    // Taken once per template; later quads reuse the picture and need the instance only for its
    // bounds.
    Renderer().Render(instance, false, kTemplateCameraDistance, texture, true, false, engine::Bounds());
  }
  const engine::Bounds bounds = SceneObjectBoundsCalculator::CalculateBounds(instance, false);
  engine::SceneObject* quad = CreateSceneObject(texture, bounds.Min(), bounds.Max());
  MapView::CurrentReusablePool()->Release(path, instance);
  return quad;
}

// Corners use x and z alone. Bounds from (-1, -2) to (3, 2) give a 4 by 4 quad reaching 1 left of
// the pivot and 3 right. u follows x and v follows z, as the top-down camera sees them, and the
// triangle order turns the normals up.
std::shared_ptr<engine::Mesh> ModelTemplateRenderToTextureSceneObjectManager::CreateMesh(const engine::Vector3& min,
                                                                                        const engine::Vector3& max) {
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->vertices = {{min.x, 0, min.z}, {min.x, 0, max.z}, {max.x, 0, max.z}, {max.x, 0, min.z}};
  mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  mesh->RecalculateBounds();
  mesh->RecalculateNormals();
  return mesh;
}

engine::SceneObject* ModelTemplateRenderToTextureSceneObjectManager::CreateSceneObject(
    const std::shared_ptr<engine::RenderTexture>& renderTexture, const engine::Vector3& min,
    const engine::Vector3& max) {
  engine::SceneObject* quad = engine::SceneObject::Create("RenderTextureSceneObject");
  if (Map::currentMap) {
    if (engine::Transform* root = Map::currentMap->root()) quad->GetTransform()->SetParent(root, false);
  }
  // Each quad has its own mesh and material, which DestroyObject destroys with it; the texture is
  // shared and stays with the manager until OnDestroy.
  quad->AddComponent<engine::MeshFilter>()->SetSharedMesh(CreateMesh(min, max));
  auto material = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent"));
  material->SetRenderTexture("_MainTex", renderTexture);
  quad->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
  return quad;
}

// The id must be the one the quad was required with, since the quad keeps that template's mesh and
// texture. Release it once per Require: a quad listed twice would be handed to two holders.
void ModelTemplateRenderToTextureSceneObjectManager::Release(int32_t modelTemplateID, engine::SceneObject* quad) {
  if (!quad) return;
  mModelTemplateRenderTextures[modelTemplateID].emplace_back(quad);
  quad->SetActive(false);
  quad->GetTransform()->SetParent(nullptr, true);
}

void ModelTemplateRenderToTextureSceneObjectManager::Update(float cameraHeight) {
  for (const auto& [id, texture] : mRenderTextures) {
    std::string path;
    engine::SceneObject* instance = TakeInstance(id, path);
    if (!instance) continue;
    // Heights below 10 count as 10: 3 gives 10, 25 gives 25. Borrowing and returning instances
    // does not touch mRenderTextures, so the loop's iterator stays valid.
    Renderer().Render(instance, false, std::max(cameraHeight, kMinUpdateDistance), texture, true, false,
                      engine::Bounds());
    MapView::CurrentReusablePool()->Release(path, instance);
  }
}

void ModelTemplateRenderToTextureSceneObjectManager::DestroyObject(engine::SceneObject* quad) {
  if (!quad) return;
  if (auto* r = quad->GetComponent<engine::MeshRenderer>()) DestroyNowOrLater(r->SharedMaterial().get());
  if (auto* f = quad->GetComponent<engine::MeshFilter>()) DestroyNowOrLater(f->SharedMesh().get());
  DestroyNowOrLater(quad);
}

// Reaches idle quads only, so models that still hold one should be released first; otherwise their
// quads outlive the textures they show.
void ModelTemplateRenderToTextureSceneObjectManager::OnDestroy() {
  for (auto& [id, idle] : mModelTemplateRenderTextures) {
    for (auto& quad : idle) DestroyObject(quad.Get());
  }
  for (auto& [id, texture] : mRenderTextures) DestroyNowOrLater(texture.get());
  mRenderTextures.clear();
  mModelTemplateRenderTextures.clear();
  if (mRenderObjectToTexture) mRenderObjectToTexture->OnDestroy(InEditor());
  mRenderObjectToTexture.reset();
}

// ---- the model ----

KXW::Map::ObjectPool<RenderTextureModel>& RenderTextureModel::Pool() {
  // Never deleted, so no static destructor runs for the pool at exit and a late release still
  // finds it.
  static auto* pool = new KXW::Map::ObjectPool<RenderTextureModel>(
      kPoolCapacity, [] { return std::make_shared<RenderTextureModel>(); });
  return *pool;
}

// Without a current map, view or manager, or for an unknown template, the model has a null scene
// object, so callers must check it.
std::shared_ptr<RenderTextureModel> RenderTextureModel::Require(int32_t modelTemplateID,
                                                                const engine::Vector3& position,
                                                                const engine::Vector3& scale,
                                                                const engine::Quaternion& rotation) {
  auto m = Pool().Require();
  m->mModelTemplateID = modelTemplateID;
  Map* map = Map::currentMap;
  MapView* view = map ? map->view() : nullptr;
  auto* manager = view ? view->modelTemplateRenderToTextureSceneObjectManager() : nullptr;
  m->mSceneObject = manager ? manager->Require(modelTemplateID, position, scale, rotation) : nullptr;
  KXW::Map::Utils::HideSceneObject(m->mSceneObject.Get());
  return m;
}

void RenderTextureModel::ReleaseToPool(const std::shared_ptr<RenderTextureModel>& model) {
  // The quad is given up before the model is pooled; otherwise the next Require would overwrite
  // mSceneObject and the quad would never reach an idle list.
  model->OnDestroy();
  Pool().Release(model);
}

void RenderTextureModel::Release() { ReleaseToPool(std::static_pointer_cast<RenderTextureModel>(shared_from_this())); }

// The manager is looked up through the current map each time, not remembered. Without one the quad
// has no idle list to return to and is destroyed.
void RenderTextureModel::OnDestroy() {
  engine::SceneObject* quad = mSceneObject.Get();
  Map* map = Map::currentMap;
  MapView* view = map ? map->view() : nullptr;
  auto* manager = view ? view->modelTemplateRenderToTextureSceneObjectManager() : nullptr;
  if (quad && manager) {
    manager->Release(mModelTemplateID, quad);
  } else if (quad) {
    KXW::Map::Utils::DestroySceneObject(quad);
  }
  mSceneObject = nullptr;
}
