/*
 * Packs a folder of source files into asset bundles, following a JSON layout that assigns files
 * and folders to bundles. The layout is checked first, then each file becomes an item, the items
 * are imported in passes, and a last step serialises the bundles, the catalogue and the manifest.
 * The passes share one item list and an index by relative path. Their order matters: atlases mark
 * their sprites before images are decoded, and images must exist before materials and atlases
 * refer to them.
 */
#include "tools/kxw-pack/ContentBuild.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>

#include "boot/bundles/Helper.h"
#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Material.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/text/StringUtil.h"

namespace kxwpack {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using engine::text::ToLowerAscii;

namespace {

// One bundle as the layout declares it; assets may name files or whole folders.
struct BundleSpec {
  std::string name;
  std::vector<std::string> assets;
  // Names of other bundles in the layout; Write adds those it finds through object references.
  std::vector<std::string> dependencies;
  // A bundle with false is left out of the package folder and the manifest, but still goes to the
  // catalogue and the CDN folder.
  bool inPack = true;
};

struct Layout {
  std::string version;
  // Put in front of a file's relative path to form its asset path.
  std::string prefix = "Assets/";
  // Files or folders whose images become sprites instead of plain textures; images listed by an
  // atlas become sprites anyway.
  std::vector<std::string> sprites;
  std::vector<BundleSpec> bundles;
};

[[noreturn]] void Fail(const std::string& what) { throw BuildError(what); }

// A misspelt key such as "inpack" stops the build here; otherwise it would be ignored and the
// default used in silence.
void OnlyKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys) {
  for (const auto& item : j.items()) {
    const std::string& key = item.key();
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
      Fail(where + ": unknown key \"" + key + "\"");
  }
}

std::vector<std::string> Strings(const Json& j, const std::string& where) {
  if (!j.is_array()) Fail(where + " must be an array of strings");
  std::vector<std::string> out;
  for (const auto& v : j) {
    if (!v.is_string()) Fail(where + " must be an array of strings");
    out.push_back(v.get<std::string>());
  }
  return out;
}

Json ReadJson(const std::string& file) {
  std::string text;
  try {
    text = engine::File::ReadAllText(file);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  // With exceptions off, a syntax error gives a discarded value, so broken JSON and JSON that is
  // no object end in the same message.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) Fail(file + ": not a JSON object");
  return j;
}

// Whether a text that ends up in paths has a ".." part, "/" or "\\" separated.
bool ClimbsOut(std::string_view text) {
  // "a/../b" is split into "a", ".." and "b" and is found; "a..b" is one part and passes. The <=
  // also lets an empty text or an empty last part through the loop once.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find_first_of("/\\", start), text.size());
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Reads the layout and checks it completely, apart from whether the named files exist, which
// Collect finds out. The short-circuit tests look at a member's presence and type before its value
// is taken.
Layout ReadLayout(const std::string& file) {
  Json j = ReadJson(file);
  OnlyKeys(j, file, {"version", "prefix", "sprites", "bundles"});
  Layout l;
  if (!j.contains("version") || !j["version"].is_string() || j["version"].get<std::string>().empty())
    Fail(file + ": \"version\" must be a text such as \"1.0.0\"");
  l.version = j["version"].get<std::string>();
  // Write joins the version and the catalogue hash with ";", so a second one would make that text
  // ambiguous.
  if (l.version.find(';') != std::string::npos) Fail(file + ": the version holds no \";\"");
  if (ClimbsOut(l.version)) Fail(file + ": the version holds no \"..\" part");
  if (j.contains("prefix")) {
    if (!j["prefix"].is_string()) Fail(file + ": \"prefix\" must be a text");
    l.prefix = j["prefix"].get<std::string>();
    if (ClimbsOut(l.prefix)) Fail(file + ": the prefix holds no \"..\" part");
  }
  if (j.contains("sprites")) l.sprites = Strings(j["sprites"], file + ": \"sprites\"");
  // Under adds the slash itself: "ui/" would be compared as "ui//" and match nothing. A lone "/"
  // is left as it is.
  for (std::string& s : l.sprites)
    while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (!j.contains("bundles") || !j["bundles"].is_array()) Fail(file + ": \"bundles\" must be an array");
  std::set<std::string> names;
  for (const auto& b : j["bundles"]) {
    // Bundles are numbered from 0 in messages, as the name may be the very thing that is wrong.
    std::string where = file + ": bundle " + std::to_string(l.bundles.size());
    if (!b.is_object()) Fail(where + " must be an object");
    OnlyKeys(b, where, {"name", "assets", "dependencies", "inPack"});
    BundleSpec spec;
    if (!b.contains("name") || !b["name"].is_string()) Fail(where + ": \"name\" must be a text");
    spec.name = b["name"].get<std::string>();
    // The loading screen's bundle is the one the loader knows by a fixed mixed-case name.
    const bool lowerOrFixed = spec.name == ToLowerAscii(spec.name) || spec.name == AB::Helper::LogoLoadingTemplateName();
    // BundleSaveName is refused because Write stores the manifest under that name, next to the
    // bundles in the package folder.
    if (!AB::Helper::IsSafeBundleName(spec.name) || !lowerOrFixed || spec.name == AB::Helper::BundleSaveName)
      Fail(where + ": \"" + spec.name + "\" is not a plain lower-case file name");
    if (!names.insert(spec.name).second) Fail(file + ": the bundle " + spec.name + " is named twice");
    if (!b.contains("assets")) Fail(where + ": \"assets\" is missing");
    spec.assets = Strings(b["assets"], where + ": \"assets\"");
    if (b.contains("dependencies")) spec.dependencies = Strings(b["dependencies"], where + ": \"dependencies\"");
    if (b.contains("inPack")) {
      if (!b["inPack"].is_boolean()) Fail(where + ": \"inPack\" must be true or false");
      spec.inPack = b["inPack"].get<bool>();
    }
    l.bundles.push_back(std::move(spec));
  }
  // Checked after the loop, so that a bundle may depend on one that comes later in the layout.
  for (const auto& b : l.bundles)
    for (const auto& d : b.dependencies)
      if (!names.count(d)) Fail(file + ": " + b.name + " depends on " + d + ", which the layout does not name");
  return l;
}

// Relative paths ("/"-separated) of the files named by rel, a file or a
// folder under root, sorted; folders recursively.
std::vector<std::string> FilesOf(const std::string& root, const std::string& rel, const std::string& where) {
  // Combined first and tested afterwards, so the test sees the path that will really be opened.
  std::string full = engine::Path::Combine(root, rel);
  if (rel.empty() || !engine::Path::IsInside(root, full)) Fail(where + ": \"" + rel + "\" is not inside the assets folder");
  std::vector<std::string> out;
  // With an error code a missing path does not throw, but reaches the message at the end, which
  // names the layout entry.
  std::error_code ec;
  if (fs::is_regular_file(full, ec)) {
    // The generic form uses "/" on every platform, so the result can serve as a key in byRel_.
    out.push_back(fs::path(full).lexically_relative(root).generic_string());
  } else if (fs::is_directory(full, ec)) {
    for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file()) out.push_back(it->path().lexically_relative(root).generic_string());
    }
    // The file system lists folders in no fixed order; sorting gives the items, and so the
    // bundles' contents, the same order on each run.
    std::sort(out.begin(), out.end());
  } else {
    Fail(where + ": \"" + rel + "\" is neither a file nor a folder of the assets folder");
  }
  return out;
}

bool Under(const std::string& rel, const std::string& fileOrFolder) {
  // The added slash keeps "ui" from matching "ui2/a.png".
  return rel == fileOrFolder || rel.starts_with(fileOrFolder + "/");
}

// Lower case, so "A.PNG" counts as an image; the dot stays part of the extension.
std::string Extension(const std::string& rel) { return ToLowerAscii(engine::Path::Extension(rel)); }

bool IsImage(const std::string& ext) { return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga"; }
// Files with these extensions are stored byte for byte as text assets.
bool IsText(const std::string& ext) {
  for (const char* e : {".lua", ".proto", ".def", ".tsv", ".tmx", ".txt", ".bytes", ".json", ".xml", ".csv"})
    if (ext == e) return true;
  return false;
}

std::string Stem(const std::string& rel) {
  std::string name = engine::Path::FileName(rel);
  size_t dot = name.rfind('.');
  // "b.tar.gz" gives "b.tar"; a name without a dot, or with its only dot in front, is kept whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::shared_ptr<engine::Texture2D> DecodeImage(const std::string& file) {
  engine::Bytes bytes = engine::File::ReadAllBytes(file);
  int w = 0, h = 0, n = 0;
  // The 4 asks for RGBA whatever the file holds; n receives the file's own channel count and is
  // not needed.
  stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px) Fail(file + ": not an image (" + stbi_failure_reason() + ")");
  // Frees the decoder's buffer on each way out, also when the size test below throws.
  std::unique_ptr<stbi_uc, void (*)(void*)> hold(px, stbi_image_free);
  if (w > engine::Texture2D::kMaxSize || h > engine::Texture2D::kMaxSize) Fail(file + ": the image is too large");
  // Images are stored top row first, textures bottom row first.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, texture row 0 is copied from image row 2, row 1 from 1 and row 2 from 0.
  for (int y = 0; y < h; ++y) std::copy_n(px + static_cast<size_t>(h - 1 - y) * row, row, pixels.begin() + y * row);
  return std::make_shared<engine::Texture2D>(Stem(file), w, h, std::move(pixels));
}

// One imported asset.
struct Item {
  // The path below the assets folder, which is also the key in byRel_ and the form in which source
  // files name each other.
  std::string rel;
  std::string path;  // the asset path, text-asset extension included
  // Position in layout_.bundles, which also indexes the writers and dependency lists in Write.
  size_t bundle = 0;
  std::shared_ptr<engine::Object> asset;  // null for a scene
  // Filled for scenes only, as the original JSON text.
  std::string sceneJson;
  // For such an image asset holds the sprite, so the texture is kept here and packed as an object
  // of its own.
  std::shared_ptr<engine::Texture2D> spriteTexture;  // the texture of an image imported as a sprite
  // The catalogue record: Collect sets the bundle name, ReadAtlasSprites the atlas fields.
  AB::BundleName entry;
};

class Builder {
 public:
  // The options are held by reference and must outlive the builder; the layout is taken over.
  Builder(const Options& o, Layout l) : options_(o), layout_(std::move(l)) {}

  // After Collect the item list no longer grows, so the passes may hold references into it while
  // they look up other items.
  Result Run() {
    Collect();
    for (auto& item : items_)
      if (Extension(item.rel) == ".spriteatlas") ReadAtlasSprites(item);
    for (auto& item : items_)
      if (IsImage(Extension(item.rel))) ImportImage(item);
    for (auto& item : items_)
      if (!IsImage(Extension(item.rel)) && Extension(item.rel) != ".spriteatlas") ImportOther(item);
    for (auto& item : items_)
      if (Extension(item.rel) == ".spriteatlas") ImportAtlas(item);
    return Write();
  }

 private:
  std::string Full(const std::string& rel) const { return engine::Path::Combine(options_.assetsDir, rel); }

  void Collect() {
    // Maps each relative path to the bundle that claimed it first.
    std::map<std::string, std::string> owner;
    for (size_t b = 0; b < layout_.bundles.size(); ++b) {
      for (const std::string& spec : layout_.bundles[b].assets) {
        for (const std::string& rel : FilesOf(options_.assetsDir, spec, options_.layoutFile + ": " + layout_.bundles[b].name)) {
          // emplace leaves an existing entry alone, so it->second is the first owner. A file named
          // twice within one bundle, say by itself and through its folder, fails here too.
          if (auto [it, fresh] = owner.emplace(rel, layout_.bundles[b].name); !fresh)
            Fail(rel + " is in both " + it->second + " and " + layout_.bundles[b].name);
          Item item;
          item.rel = rel;
          item.path = AB::Helper::FixTextAssetExt(layout_.prefix + rel);
          item.bundle = b;
          item.entry.bundleName = layout_.bundles[b].name;
          // Taken before the push, so it is the new item's position. A position stays right when
          // the vector reallocates, which a pointer would not.
          byRel_[rel] = items_.size();
          items_.push_back(std::move(item));
        }
      }
    }
  }

  // Source files may refer only to files that the layout puts into some bundle; who names the
  // referring file for the message.
  Item& ItemOf(const std::string& rel, const std::string& who) {
    auto it = byRel_.find(rel);
    if (it == byRel_.end()) Fail(who + " refers to " + rel + ", which no bundle holds");
    return items_[it->second];
  }

  // Reads the atlas file and marks its images, but creates no atlas yet: the sprites it will hold
  // are made by the image pass that follows.
  void ReadAtlasSprites(const Item& atlas) {
    Json j = ReadJson(Full(atlas.rel));
    OnlyKeys(j, atlas.rel, {"tag", "sprites"});
    if (!j.contains("sprites")) Fail(atlas.rel + ": \"sprites\" is missing");
    if (j.contains("tag") && !j["tag"].is_string()) Fail(atlas.rel + ": \"tag\" must be a text");
    AtlasSpec& found = atlases_[atlas.rel];
    // Without a "tag" the atlas is tagged with its file name, less the extension.
    found.tag = j.value("tag", Stem(atlas.rel));
    for (const std::string& spec : Strings(j["sprites"], atlas.rel + ": \"sprites\"")) {
      for (const std::string& rel : FilesOf(options_.assetsDir, spec, atlas.rel)) {
        // Other files in a listed folder are skipped before the lookup, so they need not be in a
        // bundle.
        if (!IsImage(Extension(rel))) continue;
        Item& sprite = ItemOf(rel, atlas.rel);
        // The mark also serves as the test for a second claim, so one atlas that lists an image
        // twice, by name and through its folder, fails as well.
        if (sprite.entry.atlasSprite) Fail(rel + " is packed by two atlases");
        sprite.entry.atlasSprite = true;
        sprite.entry.atlasName = atlas.path;
        sprite.entry.spriteName = Stem(rel);
        // The order in the file is kept, and ImportAtlas adds the sprites in that order.
        found.sprites.push_back(rel);
      }
    }
  }

  void ImportImage(Item& item) {
    auto texture = DecodeImage(Full(item.rel));
    bool sprite = item.entry.atlasSprite ||
                  std::any_of(layout_.sprites.begin(), layout_.sprites.end(), [&](const std::string& s) { return Under(item.rel, s); });
    // A plain image is its own asset. Its spriteTexture stays null, which tells Write that there
    // is no separate texture to pack.
    if (!sprite) {
      item.asset = texture;
      return;
    }
    // The sprite and this member share one texture object, which lets Write find the texture by
    // its address.
    item.spriteTexture = texture;
    item.asset = engine::Sprite::FromTexture(texture);
  }

  std::shared_ptr<engine::Texture2D> TextureOf(const std::string& rel, const std::string& who) {
    Item& t = ItemOf(rel, who);
    // Has to come first: the asset of such an image is a sprite, and the cast below would give
    // null.
    if (t.spriteTexture) return t.spriteTexture;
    auto texture = std::dynamic_pointer_cast<engine::Texture2D>(t.asset);
    // Also reached for scenes and for items not imported yet, since casting a null asset gives
    // null.
    if (!texture) Fail(who + " refers to " + rel + ", which is no image");
    return texture;
  }

  // A property's JSON shape selects its type: a number is a float, and an object with the single
  // key "color", "vector" or "texture" is that kind. {"color": [1, 0, 0, 1]} sets a colour, while
  // a second key in the object is an error.
  void ImportMaterial(Item& item) {
    Json j = ReadJson(Full(item.rel));
    OnlyKeys(j, item.rel, {"shader", "properties"});
    if (!j.contains("shader") || !j["shader"].is_string()) Fail(item.rel + ": \"shader\" must be a text");
    auto m = std::make_shared<engine::Material>(Stem(item.rel), j["shader"].get<std::string>());
    auto floats = [&](const Json& v, const std::string& what) {
      // The size is tested before the elements, so the four reads below cannot run past the array.
      if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const Json& x) { return x.is_number(); }))
        Fail(item.rel + ": " + what + " must be four numbers");
      return std::array<float, 4>{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    };
    // A material without "properties" is valid and simply sets none.
    const Json properties = j.value("properties", Json::object());
    if (!properties.is_object()) Fail(item.rel + ": \"properties\" must be an object");
    for (const auto& [name, v] : properties.items()) {
      std::string where = "property " + name;
      if (v.is_number()) {
        m->SetFloat(name, v.get<float>());
      } else if (v.is_object() && v.size() == 1 && v.contains("color")) {
        auto c = floats(v["color"], where);
        m->SetColor(name, engine::Color(c[0], c[1], c[2], c[3]));
      } else if (v.is_object() && v.size() == 1 && v.contains("vector")) {
        auto c = floats(v["vector"], where);
        m->SetVector(name, engine::Vector4(c[0], c[1], c[2], c[3]));
      } else if (v.is_object() && v.size() == 1 && v.contains("texture") && v["texture"].is_string()) {
        // The name is a path relative to the assets folder, without the prefix. The material keeps
        // the shared texture object, from which Write works out the bundle dependency.
        m->SetTexture(name, TextureOf(v["texture"].get<std::string>(), item.rel));
      } else {
        Fail(item.rel + ": " + where + " must be a number, {\"color\": ...}, {\"vector\": ...} or {\"texture\": ...}");
      }
    }
    item.asset = m;
  }

  // Accepts two forms: a short one with only a list of state names, and a full one with layers and
  // parameters. Defaults are filled in while reading, and the longer messages grow by place, from
  // the file over the layer to the state.
  void ImportController(Item& item) {
    const Json j = ReadJson(Full(item.rel));
    const std::string& where = item.rel;
    if (j.contains("states")) {
      // Once "states" is present no other key may be, so the two forms cannot be mixed.
      OnlyKeys(j, where, {"states"});
      std::vector<std::string> states = Strings(j["states"], where + ": \"states\"");
      UniqueNames(states, where, "state");
      item.asset = std::make_shared<engine::AnimatorController>(Stem(item.rel), states);
      return;
    }
    OnlyKeys(j, where, {"layers", "parameters"});
    if (!j.contains("layers")) Fail(where + ": \"layers\" or \"states\" is missing");
    if (!j["layers"].is_array() || j["layers"].empty())
      Fail(where + ": \"layers\" must be a list of at least one layer");
    std::vector<engine::AnimatorLayer> layers;
    for (const Json& lj : j["layers"]) {
      if (!lj.is_object()) Fail(where + ": a layer must be an object");
      OnlyKeys(lj, where + ": a layer", {"name", "weight", "ikPass", "states"});
      engine::AnimatorLayer layer;
      layer.name = Text(lj, "name", where + ": a layer");
      const std::string at = where + ": layer " + layer.name;
      // layers.empty() holds only while the first layer is read, as it is pushed at the end of the
      // loop: the default weight is 1 for the first layer and 0 for later ones.
      layer.weight = Number(lj, "weight", at, layers.empty() ? 1.0f : 0.0f);
      layer.ikPass = Flag(lj, "ikPass", at, false);
      if (!lj.contains("states") || !lj["states"].is_array()) Fail(at + ": \"states\" must be a list");
      std::vector<std::string> names;
      for (const Json& sj : lj["states"]) {
        if (!sj.is_object()) Fail(at + ": a state must be an object");
        OnlyKeys(sj, at + ": a state", {"name", "clip", "length", "loop", "speed", "events"});
        engine::AnimatorState st;
        st.name = Text(sj, "name", at + ": a state");
        const std::string sat = at + ": state " + st.name;
        // A state without "clip" plays the clip that has the state's own name.
        st.clip = Text(sj, "clip", sat, st.name);
        st.length = Number(sj, "length", sat, 1.0f);
        // Zero is refused as well as negative lengths.
        if (!(st.length > 0.0f)) Fail(sat + ": \"length\" must be above 0");
        st.loop = Flag(sj, "loop", sat, false);
        st.speed = Number(sj, "speed", sat, 1.0f);
        if (sj.contains("events")) {
          if (!sj["events"].is_array()) Fail(sat + ": \"events\" must be a list");
          for (const Json& ej : sj["events"]) {
            if (!ej.is_object()) Fail(sat + ": an event must be an object");
            OnlyKeys(ej, sat + ": an event", {"time", "method", "string"});
            engine::AnimationEvent ev;
            ev.time = Number(ej, "time", sat + ": an event", 0.0f);
            ev.functionName = Text(ej, "method", sat + ": an event");
            ev.stringParameter = Text(ej, "string", sat + ": an event", "");
            // Text only makes sure that the member is there and is a string; an empty one gets
            // this far.
            if (ev.functionName.empty()) Fail(sat + ": an event without a method");
            st.events.push_back(std::move(ev));
          }
        }
        // Copied here because st is moved away on the next line.
        names.push_back(st.name);
        layer.states.push_back(std::move(st));
      }
      // Checked per layer, so two layers may each have a state of the same name.
      UniqueNames(names, at, "state");
      layers.push_back(std::move(layer));
    }
    std::vector<engine::AnimatorControllerParameter> parameters;
    std::vector<std::string> parameterNames;
    if (j.contains("parameters")) {
      if (!j["parameters"].is_array()) Fail(where + ": \"parameters\" must be a list");
      for (const Json& pj : j["parameters"]) {
        if (!pj.is_object()) Fail(where + ": a parameter must be an object");
        OnlyKeys(pj, where + ": a parameter", {"name", "type", "default"});
        engine::AnimatorControllerParameter p;
        p.name = Text(pj, "name", where + ": a parameter");
        const std::string pat = where + ": parameter " + p.name;
        const std::string type = Text(pj, "type", pat);
        using T = engine::AnimatorControllerParameterType;
        if (type == "float") {
          p.type = T::Float;
          p.defaultFloat = Number(pj, "default", pat, 0.0f);
        } else if (type == "int") {
          p.type = T::Int;
          // Tested before the value is taken, because the conversion to int would silently turn
          // 1.5 into 1.
          if (pj.contains("default") && !pj["default"].is_number_integer()) Fail(pat + ": \"default\" must be an integer");
          p.defaultInt = pj.value("default", 0);
        } else if (type == "bool" || type == "trigger") {
          // A trigger keeps its default in the same member as a bool.
          p.type = type == "bool" ? T::Bool : T::Trigger;
          p.defaultBool = Flag(pj, "default", pat, false);
        } else {
          Fail(pat + ": \"type\" must be \"float\", \"int\", \"bool\" or \"trigger\"");
        }
        parameterNames.push_back(p.name);
        parameters.push_back(std::move(p));
      }
    }
    UniqueNames(parameterNames, where, "parameter");
    item.asset = std::make_shared<engine::AnimatorController>(Stem(item.rel), std::move(layers), std::move(parameters));
  }

  // Refuses empty names as well as repeated ones; states and parameters both pass through here.
  static void UniqueNames(const std::vector<std::string>& names, const std::string& where, const char* what) {
    std::set<std::string> seen;
    for (const std::string& n : names) {
      if (n.empty()) Fail(where + ": a " + what + " without a name");
      if (!seen.insert(n).second) Fail(where + ": the " + what + " " + n + " is named twice");
    }
  }
  // Members of a JSON object: the fallback when absent, or an error for a required text.
  static std::string Text(const Json& j, const char* key, const std::string& where,
                          const std::optional<std::string>& fallback = std::nullopt) {
    // The key must be known to exist before j[key] is used, since a const JSON object cannot add a
    // missing member.
    if (!j.contains(key)) {
      if (!fallback) Fail(where + ": \"" + key + "\" is missing");
      return *fallback;
    }
    if (!j[key].is_string()) Fail(where + ": \"" + key + "\" must be a string");
    return j[key].get<std::string>();
  }
  static float Number(const Json& j, const char* key, const std::string& where, float fallback) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    // Compared as double, so 1e39 is refused here instead of becoming infinite as a float.
    if (!v.is_number() || !(std::fabs(v.get<double>()) <= std::numeric_limits<float>::max()))
      Fail(where + ": \"" + key + "\" must be a number");
    return v.get<float>();
  }
  static bool Flag(const Json& j, const char* key, const std::string& where, bool fallback) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_boolean()) Fail(where + ": \"" + key + "\" must be true or false");
    return j[key].get<bool>();
  }

  // Chooses the importer by extension. Images and atlases have passes of their own and do not
  // arrive here.
  void ImportOther(Item& item) {
    std::string ext = Extension(item.rel);
    std::string full = Full(item.rel);
    if (IsText(ext)) {
      item.asset = std::make_shared<engine::TextAsset>("", engine::File::ReadAllBytes(full));
    } else if (ext == ".prefab" || ext == ".scene") {
      std::string text = engine::File::ReadAllText(full);
      engine::prefab::SceneDescription d;
      try {
        // Parsing only checks the text; what gets stored is the original text and not the parsed
        // form.
        d = engine::prefab::SceneDescription::Parse(text);
      } catch (const std::exception& e) {
        Fail(item.rel + ": " + e.what());
      }
      // A scene leaves asset null, and that is how Write tells it from the other items.
      if (ext == ".scene") {
        item.sceneJson = std::move(text);
        return;
      }
      if (d.objects.size() != 1) Fail(item.rel + ": a template has one root object");
      item.asset = std::make_shared<engine::TemplateAsset>("", std::move(text));
    } else if (ext == ".mat") {
      ImportMaterial(item);
    } else if (ext == ".controller") {
      ImportController(item);
    } else {
      // Unknown kinds are kept as raw bytes with the extension less its dot. A file without one
      // needs the test, since substr(1) throws on an empty string.
      item.asset = std::make_shared<engine::OpaqueAsset>("", ext.empty() ? std::string() : ext.substr(1),
                                                         engine::File::ReadAllBytes(full));
    }
  }

  void ImportAtlas(Item& item) {
    const AtlasSpec& spec = atlases_[item.rel];
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    // The static cast holds because ReadAtlasSprites marked each of these images as an atlas
    // sprite, so ImportImage made a Sprite of it.
    for (const std::string& rel : spec.sprites)
      sprites.push_back(std::static_pointer_cast<engine::Sprite>(ItemOf(rel, item.rel).asset));
    item.asset = std::make_shared<engine::SpriteAtlas>(Stem(item.rel), spec.tag, std::move(sprites));
  }

  // The objects an asset refers to.
  static std::vector<const engine::Object*> References(const engine::Object* o) {
    // Direct references only: an atlas gives its sprites, and their textures follow when the
    // sprites' own items are visited. Templates give nothing, so bundles that they need must be
    // declared in the layout.
    std::vector<const engine::Object*> out;
    if (auto* s = dynamic_cast<const engine::Sprite*>(o)) out.push_back(s->Texture().get());
    if (auto* a = dynamic_cast<const engine::SpriteAtlas*>(o))
      for (const auto& s : a->Sprites()) out.push_back(s.get());
    if (auto* m = dynamic_cast<const engine::Material*>(o))
      for (const auto& p : m->Properties())
        if (auto* t = std::get_if<std::shared_ptr<engine::Texture2D>>(&p.value)) out.push_back(t->get());
    return out;
  }

  // Works in three steps: fill one writer per bundle and collect dependencies, serialise
  // everything in memory, then write the output folders. Writers, dependency lists, file contents
  // and results all use the bundle's position in the layout as their index.
  Result Write() {
    struct Where {
      size_t bundle;
      std::string path;
    };
    // Keyed by address, which works because the importers share objects instead of copying them: a
    // material's texture is the same object as the one in the image's item.
    std::map<const engine::Object*, Where> where;
    for (const Item& item : items_) {
      if (item.asset) where[item.asset.get()] = {item.bundle, item.path};
      if (item.spriteTexture) where[item.spriteTexture.get()] = {item.bundle, item.path + "#texture"};
    }
    std::vector<engine::BundleWriter> writers(layout_.bundles.size());
    std::vector<std::vector<std::string>> deps(layout_.bundles.size());
    // Starts from the declared dependencies, which stay even if no reference needs them.
    for (size_t b = 0; b < layout_.bundles.size(); ++b) deps[b] = layout_.bundles[b].dependencies;
    for (const Item& item : items_) {
      engine::BundleWriter& w = writers[item.bundle];
      // Scenes skip the reference search, so their bundle's dependencies on their behalf come from
      // the layout alone.
      if (!item.asset) {
        w.AddScene(item.path, item.sceneJson);
        continue;
      }
      // The texture gets its own path, so that a material in another bundle can name it.
      if (item.spriteTexture) w.Add(item.path + "#texture", item.spriteTexture);
      w.Add(item.path, item.asset);
      for (const engine::Object* ref : References(item.asset.get())) {
        auto it = where.find(ref);
        // An object in the same bundle is reached directly and needs neither an external entry nor
        // a dependency.
        if (!ref || it == where.end() || it->second.bundle == item.bundle) continue;
        // If a material in bundle "a" uses a texture in bundle "b", the writer of "a" records the
        // texture's path, and "b" joins the dependencies of "a" unless it is already there.
        w.AddExternal(*ref, it->second.path);
        const std::string& dep = layout_.bundles[it->second.bundle].name;
        if (std::find(deps[item.bundle].begin(), deps[item.bundle].end(), dep) == deps[item.bundle].end())
          deps[item.bundle].push_back(dep);
      }
    }

    Result result;
    auto manifest = std::make_shared<engine::AssetBundleManifest>();
    std::vector<std::vector<uint8_t>> files;
    for (size_t b = 0; b < layout_.bundles.size(); ++b) {
      const BundleSpec& spec = layout_.bundles[b];
      std::vector<uint8_t> bytes;
      try {
        bytes = writers[b].ToBytes();
      } catch (const std::exception& e) {
        Fail(spec.name + ": " + e.what());
      }
      // Hash and size describe the finished file, so they are taken before the bytes are moved
      // into files.
      BuiltBundle built{spec.name, engine::Hash128::Compute(bytes), static_cast<int64_t>(bytes.size()), spec.inPack};
      AB::BundleData data;
      data.SetBundleHash128(built.hash);
      data.bundleInPack = spec.inPack;
      data.bundleName = spec.name;
      if (!deps[b].empty()) data.bundleDependencies = deps[b];
      data.bundleSize = built.size;
      result.catalogue.Datas.Add(spec.name, data);
      // The manifest lists only the bundles in the package, while the catalogue above lists each
      // one.
      if (spec.inPack) manifest->Add({spec.name, built.hash, deps[b]});
      result.bundles.push_back(built);
      files.push_back(std::move(bytes));
    }
    for (const Item& item : items_) {
      // Collect kept the relative paths unique; this tests the final asset paths, after
      // FixTextAssetExt has been applied.
      if (!result.catalogue.Names.TryAdd(item.path, item.entry)) Fail(item.path + " is named twice");
    }
    // Serialised only now, when the bundle and name records are complete, because the hash below
    // covers these exact bytes.
    result.catalogueBytes = AB::BundleDatas::Serialize(result.catalogue);
    engine::Hash128 catalogueHash = engine::Hash128::Compute(result.catalogueBytes);
    // Version "1.0.0" gives "1.0.0;" followed by the catalogue hash. The same hash ends the
    // catalogue's file name in the CDN folder.
    result.resVersion = layout_.version + ";" + catalogueHash.ToString();

    // Nothing is written before this point, so a bundle that fails to serialise or a path named
    // twice leaves both folders untouched.
    try {
      // An empty folder option switches that output off; with both empty, the result is still
      // complete in memory.
      if (!options_.packageDir.empty()) {
        std::string dir = engine::Path::Combine(options_.packageDir, AB::Helper::BundleSaveName);
        engine::Directory::Create(dir);
        for (size_t b = 0; b < files.size(); ++b)
          if (result.bundles[b].inPack) engine::File::WriteAllBytes(engine::Path::Combine(dir, result.bundles[b].name), files[b]);
        engine::BundleWriter mw;
        mw.Add("AssetBundleManifest", manifest);
        // The manifest is packed as a bundle itself, under the name that ReadLayout refuses for
        // other bundles.
        mw.WriteFile(engine::Path::Combine(dir, AB::Helper::BundleSaveName));
        engine::File::WriteAllBytes(engine::Path::Combine(dir, std::string(AB::Helper::BundleSaveName) + "_size"),
                                    result.catalogueBytes);
      }
      if (!options_.cdnDir.empty()) {
        std::string dir = engine::Path::Combine(options_.cdnDir, "android");
        engine::Directory::Create(dir);
        // This folder receives the bundles that are not in the package too. The hash in the name
        // lets a changed bundle lie beside its earlier file instead of replacing it.
        for (size_t b = 0; b < files.size(); ++b)
          engine::File::WriteAllBytes(
              engine::Path::Combine(dir, result.bundles[b].name + "_" + result.bundles[b].hash.ToString()), files[b]);
        engine::File::WriteAllBytes(engine::Path::Combine(dir, "AssetBundles_size_" + catalogueHash.ToString()),
                                    result.catalogueBytes);
      }
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    return result;
  }

  const Options& options_;
  Layout layout_;
  std::vector<Item> items_;
  // Relative path to position in items_.
  std::map<std::string, size_t> byRel_;
  // An atlas file as its first read found it.
  struct AtlasSpec {
    std::string tag;
    std::vector<std::string> sprites;
  };
  // Keyed by the atlas file's relative path; filled by ReadAtlasSprites and read by ImportAtlas.
  std::map<std::string, AtlasSpec> atlases_;
};

}  // namespace

Result Build(const Options& options) {
  if (options.assetsDir.empty() || !fs::is_directory(options.assetsDir))
    throw BuildError("the assets folder " + options.assetsDir + " does not exist");
  // Callers need to handle one exception type: a BuildError passes through as it is, and other
  // standard exceptions, such as those from reading a file, are turned into one with the same
  // message.
  try {
    return Builder(options, ReadLayout(options.layoutFile)).Run();
  } catch (const BuildError&) {
    throw;
  } catch (const std::exception& e) {
    throw BuildError(e.what());
  }
}

}  // namespace kxwpack
