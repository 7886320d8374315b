/*
 * Swaps the textures and sprites of scene objects for ones made from files that the tools push. A
 * received list fills MatchList, a refresh walks the root objects, and each sprite or texture
 * whose name is listed is looked up in the memory cache, then in the cache folder. When neither
 * has it, the file is requested once and the old picture stays until a later refresh finds it. The
 * lists and caches are static and unlocked, so all of this belongs on the main thread. The
 * persistent root object passes each frame on to the shell, which runs the commands behind these
 * steps.
 */
#include "devtools/assets_replace/AssetsReplace.h"

#include <filesystem>

#include "devtools/assets_replace/ARShell.h"
#include "devtools/assets_replace/AssetsLoader.h"
#include "engine/assets/AssetBundle.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Graphic.h"

namespace KXW::AssetsReplace {

using engine::Sprite;
using engine::Texture2D;

engine::Ref<engine::SceneObject> AssetsReplace::sARObjectRoot;
// Key is the bare name and value the file as listed, for example "btn_ok" and "ui/btn_ok.png".
std::map<std::string, std::string> AssetsReplace::MatchList;
// Used as a set: the value is always true, and a key means that the file was already asked for.
std::map<std::string, bool> AssetsReplace::RequestList;
// Both caches are keyed by the listed file, not by the sprite or texture name. A hit takes the
// entry out, so the next lookup of that file decodes it again.
LRUCache<std::string, std::shared_ptr<Sprite>> AssetsReplace::SpriteCache(20);
LRUCache<std::string, std::shared_ptr<Texture2D>> AssetsReplace::TextureCache(20);

namespace {

// The engine's default text forms of the logged values.
std::string Text(float v) { return engine::text::Format("{0:F2}", v); }
std::string Text(const engine::Vector2& v) { return engine::text::Format("({0:F2}, {1:F2})", v.x, v.y); }
std::string Text(const engine::Rect& r) {
  return engine::text::Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", r.x, r.y, r.width, r.height);
}

std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto& p : parts) s += p;
  return s;
}

// The file name without directory and extension.
std::string Stem(const std::string& name) {
  std::string file = AssetsLoader::FileNamePart(name);
  const size_t dot = file.rfind('.');
  // Only the last extension goes, so "a.b.png" gives "a.b". A name that starts with its only dot,
  // such as ".png", is kept whole.
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// The tool's start hooks: dormant unless a patch replaces them.
const engine::StartupHook gInitA{engine::StartupPhase::BeforeFirstScene, "KXW.AssetsReplace.InitA", [] {
  // The component types are registered first, so they are known before a patched InitA can run.
  AssetsReplace::RegisterTypes();
  AssetsReplace::InitA();
}};
const engine::StartupHook gInitB{engine::StartupPhase::AfterFirstScene, "KXW.AssetsReplace.InitB",
                                 [] { AssetsReplace::InitB(); }};

}  // namespace

std::string AssetsReplace::ROOT_DIR() {
  std::string dir = engine::Application::PersistentDataPath();
  dir += "/";
  return dir;
}

std::string AssetsReplace::CFG_PATH() {
  std::string path = ROOT_DIR();
  path += "ar.cfg";
  return path;
}

// Patches register under this exact string, which names the class as well and so differs from the
// name of the startup hook above. A change here must be made in the patches too.
void AssetsReplace::InitA() { engine::patch::PatchRegistry::RunStartHook("KXW.AssetsReplace.AssetsReplace.InitA"); }
void AssetsReplace::InitB() { engine::patch::PatchRegistry::RunStartHook("KXW.AssetsReplace.AssetsReplace.InitB"); }

void AssetsReplace::InitObjectRoot() {
  // Allows repeated calls: a second root would run the per-frame work twice.
  if (sARObjectRoot) return;
  auto* root = engine::SceneObject::Create("ARObjectRoot");
  root->AddComponent<ARObjectRoot>();
  // The root must outlive scene changes, or the received commands would no longer be run.
  engine::SceneManager::DontDestroyOnLoad(root);
  sARObjectRoot = root;
}

void AssetsReplace::InitMatchList() {
  // Forgetting the requests lets files that never arrived be asked for again.
  RequestList.clear();
  MatchList.clear();
}

void AssetsReplace::InitNet() { ARShell::Init(); }

void AssetsReplace::Update() { ARShell::Update(); }
void AssetsReplace::Release() { ARShell::Release(); }

void ARObjectRoot::Update() { AssetsReplace::Update(); }
void ARObjectRoot::OnApplicationQuit() { AssetsReplace::Release(); }

void AssetsReplace::OnChangeMatchList(const std::vector<std::string>& names) {
  MatchList.clear();
  // emplace keeps the first entry for a key, so of "a.png" and "a.jpg" the one listed earlier
  // wins.
  for (const auto& name : names) MatchList.emplace(Stem(name), name);
}

std::string AssetsReplace::MatchFile(const std::string& name) {
  // The list command separates its names by spaces, so a name that contains one is treated as
  // unlisted.
  if (name.empty() || name.find(' ') != std::string::npos) return "";
  auto it = MatchList.find(name);
  return it == MatchList.end() ? "" : it->second;
}

// Compares with the whole listed file name where MatchFile takes the bare one: with "a.png"
// listed, "a.png" is found and "a" is not. It logs each entry up to the hit.
bool AssetsReplace::MatchFileEx(const std::string& name) {
  if (name.empty() || name.find(' ') != std::string::npos) return false;
  for (const auto& [key, file] : MatchList) {
    ARShell::Log(Cat({"MatchFileEx kv.Value: ", file, " name: ", name}));
    if (file == name) return true;
  }
  return false;
}

void AssetsReplace::RequestFile(const std::string& fileName) {
  // emplace reports false for a name already present, so repeated refreshes send one request per
  // file until the list is cleared.
  if (!RequestList.emplace(fileName, true).second) return;
  AssetsLoader::RequestFile(fileName);
}

// Returns its argument when it is null, not listed, or has no usable file yet, so callers can
// assign the result without a check.
std::shared_ptr<Texture2D> AssetsReplace::ReplaceTexture2D(std::shared_ptr<Texture2D> texture) {
  if (!texture) return texture;
  const std::string file = MatchFile(texture->Name());
  if (file.empty()) return texture;
  ARShell::Log(Cat({"ReplaceTexture2D: ", texture->Name(), " with: ", file}));
  std::shared_ptr<Texture2D> made;
  if (TextureCache.TryGet(file, made)) return made;
  made = AssetsLoader::LoadTextureFromFile(file);
  if (!made) {
    RequestFile(file);
    return texture;
  }
  // The loader named the texture after its file. It needs the old name back, because MatchFile
  // would not find "bg.png" on the next refresh, only "bg".
  made->SetName(texture->Name());
  made->wrapMode = texture->wrapMode;
  TextureCache.Set(file, made);
  return made;
}

std::shared_ptr<Sprite> AssetsReplace::ReplaceSprite(std::shared_ptr<Sprite> sprite) {
  if (!sprite) return sprite;
  const std::string file = MatchFile(sprite->Name());
  if (file.empty()) return sprite;
  const engine::Rect& old = sprite->GetRect();
  const engine::Vector2 pivotPixels(sprite->Pivot().x * old.width, sprite->Pivot().y * old.height);
  ARShell::Log(Cat({"ReplaceSprite: ", sprite->Name(), " with: ", file, " pivot: ", Text(pivotPixels),
                    " rect: ", Text(old), " pixelsPerUnit: ", Text(sprite->PixelsPerUnit())}));
  std::shared_ptr<Sprite> made;
  if (SpriteCache.TryGet(file, made)) return made;
  auto texture = AssetsLoader::LoadTextureFromFile(file);
  // The old size is a divisor below. A sprite without area takes the same way out as a missing
  // file: a request, and the old sprite back.
  if (texture && old.width > 0 && old.height > 0) {
    const auto w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    const engine::Vector2 pivot(pivotPixels.x / old.width, pivotPixels.y / old.height);
    // Scaling the pixels per unit by the width ratio keeps the width in the world: 32 pixels at
    // 100 and 64 pixels at 200 are both 0.32 units. The height follows from the same factor, so a
    // file with other proportions changes it.
    made = std::make_shared<Sprite>(sprite->Name(), texture, engine::Rect(0, 0, w, h), pivot,
                                    sprite->PixelsPerUnit() * (w / old.width));
    made->SetExtrusion(1);
    made->SetMeshType(engine::SpriteMeshType::FullRect);
    made->SetBorder(sprite->Border());
    // The fallback outline: the whole rectangle, in pixels from the pivot.
    const float x0 = -pivot.x * w, y0 = -pivot.y * h;
    // With pivot (0.25, 0.5) and 64 by 32 pixels the start corner is (-16, -16) and the opposite
    // one (48, 16).
    made->SetPhysicsShapes({{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}}});
    SpriteCache.Set(file, made);
    return made;
  }
  RequestFile(file);
  return sprite;
}

void AssetsReplace::ReplaceSceneObject(engine::SceneObject* object) {
  if (!engine::Object::IsAlive(object)) return;
  const int64_t now = engine::Clock::LocalTicks();
  if (auto* mark = object->GetComponent<ARHookMark>()) {
    // The time is set only when the mark is added and is not renewed here. Calls within ten
    // seconds of the first are dropped; after that every call goes through.
    if (now - mark->HookTime < ReplaceTimeInterval) return;
  } else {
    object->AddComponent<ARHookMark>()->HookTime = now;
  }
  ARShell::Log(Cat({"ReplaceSceneObject....go: ", object->Name()}));
  // The true argument includes inactive children, so hidden UI is already changed when it is
  // shown.
  for (auto* image : object->GetComponentsInChildren<engine::Image>(true)) image->sprite = ReplaceSprite(image->sprite);
  for (auto* raw : object->GetComponentsInChildren<engine::RawImage>(true)) {
    // Only plain image textures: a render target stays in place.
    if (raw->texture && !raw->renderTarget) raw->texture = ReplaceTexture2D(raw->texture);
  }
  for (auto* r : object->GetComponentsInChildren<engine::SpriteRenderer>(true)) r->sprite = ReplaceSprite(r->sprite);
}

void AssetsReplace::RefreshAllSceneObject() {
  ARShell::Log("RefreshAllSceneObject....");
  // Each root gets its own mark and its own waiting time; the objects below it carry none.
  engine::SceneObject::VisitAllRoots([](engine::SceneObject* o) { ReplaceSceneObject(o); });
}

void AssetsReplace::ClearSceneObjectHookMark() {
  ARShell::Log("ClearSceneObjectHookMark....");
  engine::SceneObject::VisitAllRoots([](engine::SceneObject* o) {
    auto* mark = o->GetComponent<ARHookMark>();
    if (!mark) mark = o->AddComponent<ARHookMark>();
    // Measured from 0, the elapsed time is far beyond the interval, so the next refresh is not
    // held back. Roots without a mark get one with the same value.
    mark->HookTime = 0;
  });
}

// Objects already changed keep their new pictures, and the files in the cache folder are left to
// AssetsLoader::ClearCache. With the list empty, nothing more is replaced until a new one arrives.
void AssetsReplace::ClearCache() {
  RequestList.clear();
  MatchList.clear();
  std::error_code ec;
  // The error_code form makes a missing file no error.
  std::filesystem::remove(CFG_PATH(), ec);
  SpriteCache.ClearCache();
  TextureCache.ClearCache();
  ClearSceneObjectHookMark();
  // The dropped entries were freed with their last holder; nothing is left to reclaim.
}

void AssetsReplace::RegisterTypes() {
  // Constructing these objects does the registering; the variables are not used again.
  engine::prefab::ComponentType<ARHookMark> mark{ARHookMark::kTypeName};
  engine::prefab::ComponentType<ARObjectRoot> root{ARObjectRoot::kTypeName};
}

void AssetsReplace::ResetForTests() {
  ARShell::Release();
  if (auto* root = sARObjectRoot.Get()) engine::Object::DestroyImmediate(root);
  sARObjectRoot = nullptr;
  MatchList.clear();
  RequestList.clear();
  SpriteCache.ClearCache();
  TextureCache.ClearCache();
}

// Taking the addresses runs nothing, but the build breaks if one of these functions is renamed or
// removed.
void ARTest::TestInstantiate() {
  [[maybe_unused]] auto* a = &AssetsReplace::OnInstantiate;
  // The pointer type spells out the signature, so a changed parameter list breaks the build as
  // well.
  [[maybe_unused]] engine::SceneObject* (*instantiate)(const engine::SceneObject*, engine::Transform*) =
      &engine::SceneObject::Instantiate;
}

void ARTest::TestLoadAsset() {
  [[maybe_unused]] auto* a = &AssetsReplace::OnLoadAsset;
  [[maybe_unused]] auto* b = &AssetsReplace::OnLoadAssetAll;
}

void ARTest::TestLoadAssetBundle() {
  [[maybe_unused]] auto* a = &engine::AssetBundle::LoadFromFile;
  [[maybe_unused]] auto* b = &engine::AssetBundle::LoadFromFileAsync;
}

}  // namespace KXW::AssetsReplace
