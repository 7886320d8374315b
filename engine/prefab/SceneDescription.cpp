/*
 * Turns JSON text into a tree of plain description structs, and such a tree back into JSON. Parse
 * measures the bracket nesting, lets the JSON library build a value and hands it to FromJson,
 * where a fresh Reader walks it from the roots down, checking structure and filling in defaults. A
 * path such as objects[0].children[1].layer grows along the walk, so that an error can say where
 * it arose. ToJson and ToText go the other way, and Find looks up an object by the names on its
 * path.
 */
#include "engine/prefab/SceneDescription.h"

#include <algorithm>
#include <initializer_list>

#include "engine/math/Quaternion.h"

namespace engine::prefab {

namespace {

using Json = nlohmann::ordered_json;

// Walks one description, recursing between ReadObjects and ReadObject. Use a new Reader for each
// description, because the object count is carried through the whole walk and is not reset.
class Reader {
 public:
  SceneDescription Read(const Json& root) {
    if (!root.is_object()) Fail("the description", "must be a JSON object");
    OnlyKeys(root, "the description", {"objects"});
    SceneDescription out;
    auto it = root.find("objects");
    if (it == root.end()) return out;
    ReadObjects(*it, "objects", 1, out.objects);
    return out;
  }

 private:
  // Does not return, which the callers rely on: ReadObject dereferences the "name" iterator right
  // after the check that calls this for a missing key.
  [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
    throw DescriptionError(where + ": " + what);
  }

  // Compares each key present with the accepted list, so a new key in the format must be added to
  // the list at the call as well as read there. With "objcts" in place of "objects" the text is
  // refused instead of giving an empty scene.
  static void OnlyKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys) {
    for (const auto& [key, value] : j.items()) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known) Fail(where, "unknown key \"" + key + "\"");
    }
  }

  // The length must match exactly: two or four entries for Numbers<3> are errors. Whole numbers
  // such as 1 are accepted along with 1.5, and both are stored as float.
  template <size_t N>
  static std::array<float, N> Numbers(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != N) Fail(where, "must be an array of " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
      if (!j[i].is_number()) Fail(where, "must be an array of " + std::to_string(N) + " numbers");
      out[i] = j[i].get<float>();
    }
    return out;
  }

  static std::string Text(const Json& j, const std::string& where) {
    if (!j.is_string()) Fail(where, "must be a string");
    return j.get<std::string>();
  }

  static bool Flag(const Json& j, const std::string& where) {
    if (!j.is_boolean()) Fail(where, "must be true or false");
    return j.get<bool>();
  }

  void ReadObjects(const Json& j, const std::string& where, int depth, std::vector<ObjectDescription>& out) {
    if (!j.is_array()) Fail(where, "must be an array of objects");
    // Roots are at depth 1, so objects may sit at depths 1 to 100. An empty "children" array on an
    // object at depth 100 arrives here with depth 101 and passes, as it adds no object; ToJson
    // writes such arrays for leaves.
    if (depth > SceneDescription::kMaxDepth && !j.empty()) {
      Fail(where, "objects nested deeper than " + std::to_string(SceneDescription::kMaxDepth));
    }
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      out.push_back(ReadObject(j[i], where + "[" + std::to_string(i) + "]", depth));
    }
  }

  ObjectDescription ReadObject(const Json& j, const std::string& where, int depth) {
    if (!j.is_object()) Fail(where, "must be an object");
    // Counts across all branches, not per array. The 200000th object is still accepted and the
    // next one fails, before its own content is read.
    if (++count_ > SceneDescription::kMaxObjects) Fail(where, "more than " + std::to_string(SceneDescription::kMaxObjects) + " objects");
    OnlyKeys(j, where, {"name", "active", "layer", "tag", "transform", "components", "children"});
    ObjectDescription o;
    auto name = j.find("name");
    if (name == j.end()) Fail(where, "has no \"name\"");
    o.name = Text(*name, where + ".name");
    if (auto it = j.find("active"); it != j.end()) o.active = Flag(*it, where + ".active");
    if (auto it = j.find("layer"); it != j.end()) {
      // The integer test comes first, so 5.0 is refused. The range is checked in 64 bits before
      // the value is narrowed to int: 4294967296 fails here instead of wrapping round to layer 0.
      if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31) {
        Fail(where + ".layer", "must be a layer number from 0 to 31");
      }
      o.layer = it->get<int>();
    }
    if (auto it = j.find("tag"); it != j.end()) o.tag = Text(*it, where + ".tag");
    if (auto it = j.find("transform"); it != j.end()) o.transform = ReadTransform(*it, where + ".transform");
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) Fail(where + ".components", "must be an array of components");
      for (size_t i = 0; i < it->size(); ++i) {
        o.components.push_back(ReadComponent((*it)[i], where + ".components[" + std::to_string(i) + "]"));
      }
    }
    if (auto it = j.find("children"); it != j.end()) ReadObjects(*it, where + ".children", depth + 1, o.children);
    return o;
  }

  static TransformDescription ReadTransform(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "must be an object");
    OnlyKeys(j, where, {"position", "rotation", "euler", "scale"});
    TransformDescription t;
    if (auto it = j.find("position"); it != j.end()) t.position = Numbers<3>(*it, where + ".position");
    // Both keys fill the same rotation field, so having the two together is an error rather than
    // letting one silently win.
    if (j.contains("rotation") && j.contains("euler")) Fail(where, "has both \"rotation\" and \"euler\"");
    if (auto it = j.find("rotation"); it != j.end()) t.rotation = Numbers<4>(*it, where + ".rotation");
    if (auto it = j.find("euler"); it != j.end()) {
      // Angles are turned into a quaternion at once and not kept: [0, 90, 0] becomes about [0,
      // 0.707, 0, 0.707], and ToJson later writes that as "rotation".
      auto e = Numbers<3>(*it, where + ".euler");
      Quaternion q = Quaternion::Euler(e[0], e[1], e[2]);
      t.rotation = {q.x, q.y, q.z, q.w};
    }
    if (auto it = j.find("scale"); it != j.end()) t.scale = Numbers<3>(*it, where + ".scale");
    return t;
  }

  static ComponentDescription ReadComponent(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "must be an object");
    OnlyKeys(j, where, {"type", "enabled", "fields"});
    ComponentDescription c;
    auto type = j.find("type");
    if (type == j.end()) Fail(where, "has no \"type\"");
    c.type = Text(*type, where + ".type");
    if (c.type.empty()) Fail(where + ".type", "must not be empty");
    if (auto it = j.find("enabled"); it != j.end()) c.enabled = Flag(*it, where + ".enabled");
    if (auto it = j.find("fields"); it != j.end()) {
      if (!it->is_object()) Fail(where + ".fields", "must be an object of field values by name");
      // The values are copied as they stand. Only the outer object is checked, since what a field
      // may hold depends on the component type, which is not known here.
      c.fields = *it;
    }
    return c;
  }

  // Objects read so far in the whole description, held against kMaxObjects.
  size_t count_ = 0;
};

// Writes each key even where it holds its default, in the same order each time, so equal
// descriptions give equal text. The keys must stay within those that Reader accepts, or written
// descriptions could not be read back.
Json ObjectToJson(const ObjectDescription& o) {
  Json j = Json::object();
  j["name"] = o.name;
  j["active"] = o.active;
  j["layer"] = o.layer;
  j["tag"] = o.tag;
  // A brace list made up of pairs that start with a string becomes a JSON object, not an array;
  // the component entries below rely on the same rule.
  j["transform"] = {{"position", o.transform.position}, {"rotation", o.transform.rotation}, {"scale", o.transform.scale}};
  Json components = Json::array();
  for (const auto& c : o.components) {
    components.push_back({{"type", c.type}, {"enabled", c.enabled}, {"fields", c.fields}});
  }
  j["components"] = std::move(components);
  Json children = Json::array();
  for (const auto& child : o.children) children.push_back(ObjectToJson(child));
  j["children"] = std::move(children);
  return j;
}

// The deepest the brackets outside strings nest: up to the first fault of a
// text the parser reads the same brackets, so its depth never passes this.
int BracketDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string and the brackets
      // after it are still taken as text.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // For {"a":[1,{}]} the depth runs 1, 2, 3 and falls back to 0, giving 3.
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

SceneDescription SceneDescription::Parse(std::string_view text) {
  // Bounded nesting keeps the recursive copies and walks of the JSON value off
  // the end of the stack. The parser's check runs on every value, so only a
  // text whose brackets could nest too deep is parsed with it.
  auto limit = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) throw DescriptionError("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return true;
  };
  Json root;
  try {
    // Only the parser's own exceptions are translated below, so callers have a single error type
    // to catch for malformed text and wrong structure alike.
    root = BracketDepth(text) > kMaxJsonDepth ? Json::parse(text, limit) : Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw DescriptionError(std::string("not valid JSON: ") + e.what());
  }
  return FromJson(root);
}

// Object depth and count are checked on this route too; kMaxJsonDepth is applied in Parse, where
// the text is at hand.
SceneDescription SceneDescription::FromJson(const nlohmann::ordered_json& json) { return Reader().Read(json); }

nlohmann::ordered_json SceneDescription::ToJson() const {
  Json objectsJson = Json::array();
  for (const auto& o : objects) objectsJson.push_back(ObjectToJson(o));
  return Json{{"objects", std::move(objectsJson)}};
}

std::string SceneDescription::ToText(int indent) const { return ToJson().dump(indent); }

// Takes the first object with a matching name at each level and does not go back: with two roots
// named "A", "A/B" searches the children of the first alone. The pointer leads into this
// description's vectors and is valid only while they stay unchanged.
const ObjectDescription* SceneDescription::Find(std::string_view path) const {
  const std::vector<ObjectDescription>* level = &objects;
  const ObjectDescription* found = nullptr;
  size_t start = 0;
  // With "Boot/Child" the parts start at 0 and 5, then start becomes 11, past the size of 10, and
  // the loop ends. Using <= makes an empty path, or the end of "Boot/", count as one empty name to
  // look for.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    found = nullptr;
    for (const auto& o : *level) {
      if (o.name == part) {
        found = &o;
        break;
      }
    }
    if (!found) return nullptr;
    level = &found->children;
    start = slash + 1;
  }
  return found;
}

}  // namespace engine::prefab
