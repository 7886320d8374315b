#pragma once
// The scene-object description: the JSON format of scenes and templates.
//
//   {
//     "objects": [                       // root objects, in order
//       {
//         "name": "Boot",                // required
//         "active": true,                // default true
//         "layer": 0,                    // 0-31, or a layer name; default 0
//         "tag": "Untagged",             // default "Untagged"
//         "transform": {                 // local values; each part optional
//           "position": [0, 0, 0],
//           "rotation": [0, 0, 0, 1],    // quaternion x, y, z, w
//           "euler": [0, 90, 0],         // instead of "rotation", in degrees
//           "scale": [1, 1, 1]
//         },
//         "components": [                // in component order
//           { "type": "KXW.Logo",        // the full type name, required
//             "enabled": true,           // default true
//             "fields": { "speed": 2.5 } // editor-set field values by name
//           }
//         ],
//         "children": [ ... ]            // objects, in sibling order
//       }
//     ]
//   }
//
// Field values are JSON as the component type's fields read them: numbers,
// strings, booleans, arrays of numbers for vectors ([x, y, z]) and colours
// ([r, g, b, a]), arrays for lists, and {"ref": "Root/Child"} for a reference
// to an object of the same description by its path from a root (null for none).
// A scene file holds a scene's root objects; a template holds one root.
// Unknown keys are errors, so that misspelt ones do not pass unnoticed.
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Errors.h"

namespace engine::prefab {

// A description that cannot be read: what is wrong and where.
class DescriptionError : public Error {
 public:
  explicit DescriptionError(const std::string& message) : Error(message, {}) {}
};

struct TransformDescription {
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 4> rotation{0, 0, 0, 1};
  std::array<float, 3> scale{1, 1, 1};
  bool operator==(const TransformDescription&) const = default;
};

struct ComponentDescription {
  std::string type;
  bool enabled = true;
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  bool operator==(const ComponentDescription&) const = default;
};

struct ObjectDescription {
  std::string name;
  bool active = true;
  int layer = 0;
  std::string tag = "Untagged";
  TransformDescription transform;
  std::vector<ComponentDescription> components;
  std::vector<ObjectDescription> children;
  bool operator==(const ObjectDescription&) const = default;
};

struct SceneDescription {
  std::vector<ObjectDescription> objects;
  bool operator==(const SceneDescription&) const = default;

  // Bounds on what a description may hold, checked while reading.
  static constexpr int kMaxDepth = 100;       // object nesting
  static constexpr int kMaxJsonDepth = 512;  // JSON nesting, field values included
  static constexpr size_t kMaxObjects = 200000;

  // Throws DescriptionError for malformed JSON or structure.
  static SceneDescription Parse(std::string_view text);
  static SceneDescription FromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json ToJson() const;
  std::string ToText(int indent = 2) const;

  // The object at "Root/Child/Grandchild"; null when there is none.
  const ObjectDescription* Find(std::string_view path) const;
};

}  // namespace engine::prefab
