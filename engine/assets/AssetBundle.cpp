/*
 * Opens bundle files, decodes their assets on demand and keeps a list of the loaded bundles
 * through which references between them are found. A load goes from LoadAsset to Loaded, which
 * returns the cached object or decodes the entry, calling Resolve for what that entry refers to.
 * Resolve can enter Loaded again, in this bundle or another. The list holds plain pointers, so
 * callers own the bundles, and each leaves the list on Unload or destruction. The request classes
 * run the same loads from Poll in a later frame.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>

#include "engine/assets/Sprite.h"
#include "engine/assets/TemplateObject.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"
#include "engine/prefab/ComponentType.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/runtime/TypeName.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/StringUtil.h"

namespace engine {

std::string AssetType::Name() const {
  return ReadableTypeName(*type_);
}

namespace {

// Loaded bundles in load order; each removes itself when unloaded or gone.
// Never destroyed: bundles still held at exit unregister during static destruction.
std::vector<AssetBundle*>& Registry() {
  // Runs once, at the first use of the list. Both lookups call Registry() themselves, so they must
  // not be invoked until this initializer has finished.
  static auto* bundles = [] {
    // Described fields reach assets by path through the loaded bundles.
    prefab::AssetReferences::Install(
        [](const std::string& path) -> std::shared_ptr<Object> {
          // The first bundle in load order that can deliver the asset wins; one that lists the
          // path but fails to load it is passed over.
          for (const auto& b : AssetBundle::GetAllLoadedAssetBundles())
            if (b->Contains(path))
              if (auto o = b->LoadAsset(path, AssetType::Any())) return o;
          return nullptr;
        },
        [](const Object& asset) {
          for (const auto& b : AssetBundle::GetAllLoadedAssetBundles()) {
            std::string path = b->PathOf(asset);
            if (!path.empty()) return path;
          }
          return std::string();
        });
    return new std::vector<AssetBundle*>();
  }();
  return *bundles;
}

void Unregister(AssetBundle* b) { std::erase(Registry(), b); }

}  // namespace

// A valid checked hash is taken as it is, which saves hashing the bytes again. The fallback reads
// file_, so file_ must stay declared before hash_.
AssetBundle::AssetBundle(Private, BundleFile file, std::string name, const Hash128& checked)
    : Object(std::move(name)), file_(std::move(file)), hash_(checked.IsValid() ? checked : file_.ContentHash()) {}

// After Unload the bundle is no longer listed and this finds nothing to erase.
AssetBundle::~AssetBundle() { Unregister(this); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string name,
                                                         std::string* error, const Hash128& checked) {
  try {
    auto b = std::make_shared<AssetBundle>(Private{}, BundleFile::Parse(std::move(bytes), name), name, checked);
    // Listed only once parsing and construction have succeeded, so a file that throws leaves no
    // entry behind.
    Registry().push_back(b.get());
    return b;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error,
                                                       const Hash128& version) {
  Bytes bytes;
  try {
    bytes = File::ReadAllBytes(path);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  // The check comes before parsing, so bytes with another hash are never opened. The version then
  // goes on as the checked hash; when none was given, the constructor takes the hash from the
  // file.
  if (!IsVersion(bytes, version, error)) return nullptr;
  return LoadFromMemory(std::move(bytes), path, error, version);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path, const Hash128& version) {
  return std::make_shared<AssetBundleCreateRequest>(std::move(path), version);
}

bool AssetBundle::IsVersion(std::span<const uint8_t> bytes, const Hash128& version, std::string* error) {
  if (!version.IsValid()) return true;
  const Hash128 got = Hash128::Compute(bytes);
  if (got == version) return true;
  if (error) *error = "content hash " + got.ToString() + " does not match the version " + version.ToString();
  return false;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<std::shared_ptr<AssetBundle>> out;
  // Turns the plain pointers into owning ones, so the bundles in the result stay alive while the
  // caller walks it.
  for (AssetBundle* b : Registry()) out.push_back(std::static_pointer_cast<AssetBundle>(b->shared_from_this()));
  return out;
}

bool AssetBundle::Contains(std::string_view path) const {
  const BundleEntry* e = file_.Find(path);
  return !unloaded_ && e && e->kind != AssetKind::Scene;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (const BundleEntry& e : file_.Entries())
    if (e.kind != AssetKind::Scene) out.push_back(e.path);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (const BundleEntry& e : file_.Entries())
    if (e.kind == AssetKind::Scene) out.push_back(e.path);
  return out;
}

std::optional<std::string> AssetBundle::GetSceneDescription(std::string_view sceneName) const {
  for (const BundleEntry& e : file_.Entries()) {
    if (e.kind != AssetKind::Scene || e.name != sceneName) continue;
    std::span<const uint8_t> payload = file_.Payload(e);
    return std::string(payload.begin(), payload.end());
  }
  return std::nullopt;
}

// Looks in this bundle first, then in the others in load order. The kind must match too, so an
// entry with the right path but another kind doesn't stop the search.
std::shared_ptr<Object> AssetBundle::Resolve(const std::string& path, AssetKind expected) {
  auto from = [&](AssetBundle& b) -> std::shared_ptr<Object> {
    const BundleEntry* e = b.file_.Find(path);
    return e && e->kind == expected ? b.Loaded(*e) : nullptr;
  };
  if (auto own = from(*this)) return own;
  for (AssetBundle* other : Registry())
    if (other != this && !other->unloaded_)
      if (auto o = from(*other)) return o;
  return nullptr;
}

// Gives the one shared object for an entry. A failure is logged and not cached, so the next
// request decodes, and may log, again.
std::shared_ptr<Object> AssetBundle::Loaded(const BundleEntry& entry) {
  if (auto it = loaded_.find(entry.path); it != loaded_.end()) return it->second;
  std::shared_ptr<Object> obj;
  try {
    obj = file_.LoadAsset(entry.path, [this](const std::string& path, AssetKind kind) { return Resolve(path, kind); });
    // Template data is turned into its scene object before caching, so later loads share that
    // object and not the raw data.
    if (auto templ = std::dynamic_pointer_cast<TemplateAsset>(obj)) obj = TemplateObject::Build(*templ);
  } catch (const std::exception& e) {
    Log::Error("bundle " + Name() + ": " + entry.path + " cannot be loaded: " + e.what());
    return nullptr;
  }
  if (obj) loaded_.emplace(entry.path, obj);
  return obj;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view path, const AssetType& type) {
  if (unloaded_) return nullptr;
  const BundleEntry* e = file_.Find(path);
  if (!e || e->kind == AssetKind::Scene) return nullptr;
  // Decoding comes before the type test, so asking for the wrong type returns null but still
  // leaves the object cached.
  std::shared_ptr<Object> obj = Loaded(*e);
  if (type.Matches(obj.get())) return obj;
  // An image imported as a sprite is also its texture.
  if (type.Is<Texture2D>()) {
    if (auto* sprite = dynamic_cast<Sprite*>(obj.get())) return sprite->Texture();
  }
  return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view path, const AssetType& type) {
  // The request shares ownership of the bundle, so the caller may let go of it before the load has
  // run.
  return std::make_shared<AssetBundleRequest>(std::static_pointer_cast<AssetBundle>(shared_from_this()),
                                              std::string(path), type);
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const AssetType& type) {
  std::vector<std::shared_ptr<Object>> out;
  // Assets that fail to load or are of another type are skipped. For Texture2D, sprites contribute
  // their textures, as in LoadAsset.
  for (const std::string& path : GetAllAssetNames())
    if (auto o = LoadAsset(path, type)) out.push_back(std::move(o));
  return out;
}

void AssetBundle::Unload(bool unloadAllObjects) {
  if (unloaded_) return;
  unloaded_ = true;
  Unregister(this);
  // The cache is moved to a local before anything is destroyed, so code reached from the
  // destruction can't disturb this loop, and each object keeps an owner until its turn is over.
  auto loaded = std::move(loaded_);
  loaded_.clear();
  if (unloadAllObjects)
    for (auto& [path, obj] : loaded) Object::DestroyImmediate(obj.get());
}

// Compares identity, not content, and sees only what is cached now: after Unload or ForgetLoaded
// the answer is empty.
std::string AssetBundle::PathOf(const Object& asset) const {
  for (const auto& [path, obj] : loaded_)
    if (obj.get() == &asset) return path;
  return {};
}

bool AssetBundle::ForgetLoaded(const Object* asset) {
  for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
    if (it->second.get() == asset) {
      loaded_.erase(it);
      return true;
    }
  }
  return false;
}

size_t AssetBundle::ForgetUnused() {
  size_t n = 0;
  // Dropping one object (an atlas) can leave others (its sprites) unused.
  for (bool again = true; again;) {
    again = false;
    for (auto it = loaded_.begin(); it != loaded_.end();) {
      // A count of 1 means the cache is the only owner. If B holds A and A is visited first, the
      // first pass drops only B, the second drops A, and a third finds nothing and ends the loop.
      // Objects that hold each other keep counts above 1 and stay.
      if (it->second.use_count() == 1) {
        it = loaded_.erase(it);
        ++n;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return n;
}

// ---- requests ----

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string path, const Hash128& version)
    : path_(std::move(path)), version_(version), startFrame_(Time::FrameCount()) {}

void AssetBundleCreateRequest::Poll() {
  // A request made in frame 10 does nothing until it is polled in frame 11 or later.
  if (IsDone() || Time::FrameCount() <= startFrame_) return;
  bundle_ = AssetBundle::LoadFromFile(path_, &error_, version_);
  // Failure completes the request too; the bundle is then null and the error text is set.
  Complete();
}

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string path, AssetType type)
    : bundle_(std::move(bundle)), path_(std::move(path)), type_(type), startFrame_(Time::FrameCount()) {}

void AssetBundleRequest::Poll() {
  if (IsDone() || Time::FrameCount() <= startFrame_) return;
  // Null as well when the bundle was unloaded while the request was waiting.
  asset_ = bundle_->LoadAsset(path_, type_);
  // Lets go of the bundle, so a finished request doesn't keep it loaded.
  bundle_.reset();
  Complete();
}

}  // namespace engine
