#pragma once
// KXW.Common: the framework's stateless helpers for every subsystem and the
// scripts. This header holds the text, data and time half; the scene and
// screen half is declared below it and lives in CommonScene.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/common/Stream.h"
#include "core/common/XmlWriter.h"
#include "core/log/D.h"
#include "engine/collections/Dictionary.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"

namespace pugi {
class xml_node;
}

namespace engine {
class Camera;
class Material;
class RectTransform;
class Text;
}  // namespace engine

namespace KXW {

// Enumerations that EnumTryParse reads declare, next to themselves, a function
// found by argument-dependent lookup:
//   std::span<const std::pair<std::string_view, E>> EnumNames(E);
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) } -> std::convertible_to<std::span<const std::pair<std::string_view, E>>>;
};

class Common {
 public:
  using StringMap = engine::Dictionary<std::string, std::string>;
  using IntStringMap = engine::Dictionary<int32_t, std::string>;

  // ---- numbers and angles (degrees) ----
  static bool FloatEqual(float a, float b, float tolerance);
  // The bounds swap roles when maxValue < minValue; both bounds inside.
  static bool IsClamp(int32_t value, int32_t minValue, int32_t maxValue);
  // In [0, 360).
  static float SimplifyDegree_360(float degreeValue);
  // A pitch folded onto the front half, in [-90, 90].
  static float SimplifyDegree_90(float degreeValue);
  // One step of at most maxDelta from `from` towards `to`, the short way round.
  static float DegreeTowards(float from, float to, float maxDelta);

  // ---- texts ----
  static std::string Concat(const std::vector<std::string>& parts, std::string_view seperator);
  // The capture groups 1, 2, ... of the first match (unmatched ones empty), or
  // nothing when the pattern does not match. A bad pattern throws RegexError.
  static std::vector<std::string> Scanf(std::string_view inputStr, std::string_view pattern);
  static std::string StringReplace(std::string_view source, std::string_view pattern, std::string_view rep);
  // Whether the text holds a character beyond U+FFFF (most emoji).
  static bool IsStringIllegal(std::string_view str);
  // The value under key, empty when missing; an absent map or an empty key
  // fails the assertion and gives the empty text.
  static std::string GetValueInDic(const StringMap* dic, std::string_view key);
  // "{prefix}_{n}" with n counting up from 100000.
  static std::string GetUniqueName(std::string_view prefix);
  // Up to 12 Base64 bytes over (x, y, z) as little-endian floats; invalid
  // Base64 logs and gives zero; more than 12 bytes throws ArgumentError.
  static engine::Vector3 DecodeVec3Base64(std::string_view arg);

  // ---- text maps; separators are single UTF-16 units ----
  // A repeated key throws DuplicateKeyError; pieces without kvSep are skipped.
  static StringMap SplitStringStringMap(std::string_view ssm, char16_t sep, char16_t kvSep, bool isTrim);
  // A key that is not a 32-bit integer throws ParseError.
  static IntStringMap SplitIntStringMap(std::string_view ssm, char16_t sep, char16_t kvSep, bool isTrim);
  static std::string ConcatStringStringMap(const StringMap& desc, std::string_view sep, std::string_view kvSep);

  // ---- generic collection helpers ----
  template <class List, class F>
  static void ArrayForEach(const List& list, F&& func) {
    for (const auto& item : list) func(item);
  }
  // Overwrites and answers false, or adds and answers true.
  template <class Dict, class K, class V>
  static bool DictionarySet(Dict& dict, const K& key, V&& value) {
    if (auto* slot = dict.Find(key)) {
      *slot = std::forward<V>(value);
      return false;
    }
    dict.Add(key, std::forward<V>(value));
    return true;
  }
  // Appends to the key's list; true when the list was new.
  template <class Dict, class K, class V>
  static bool DictionaryListAdd(Dict& dict, const K& key, V&& value) {
    auto* list = dict.Find(key);
    const bool added = list == nullptr;
    if (added) {
      dict.Add(key, {});
      list = dict.Find(key);
    }
    list->push_back(std::forward<V>(value));
    return added;
  }
  template <class Dict, class K, class U>
  static U TryGetDictionaryValue(const Dict& dict, const K& key, U defaultValue, std::string_view warningStr = {}) {
    if (const auto* v = dict.Find(key)) return *v;
    if (!warningStr.empty()) D::Warning(warningStr);
    return defaultValue;
  }
  // Exact, case-sensitive enumerator names only; returnValue is zero otherwise.
  template <NamedEnum E>
  static bool EnumTryParse(std::string_view valueToParse, E& returnValue) {
    returnValue = E{};
    for (const auto& [name, value] : EnumNames(E{})) {
      if (name == valueToParse) {
        returnValue = value;
        return true;
      }
    }
    return false;
  }

  // ---- debug dumps ----
  static constexpr std::string_view kIndentBase = "    ";
  // Throws ArgumentError for a negative level.
  static std::string GetIndentByLeven(int indentLevel, std::string_view indentBase = kIndentBase);
  // "{indent}{item},\n" per element.
  template <class Collection>
  static std::string LogCollectionString(const Collection& obList, int indentLevel) {
    const std::string indent = GetIndentByLeven(indentLevel);
    std::string out;
    for (const auto& item : obList) out += indent + TextOf(item) + ",\n";
    return out;
  }
  // "{indent}{key} = {value},\n" per entry, the value through valueStringFun when given.
  template <class Map, class V = typename Map::mapped_type>
  static std::string LogDictionaryString(const Map& map, int indentLevel,
                                         const std::type_identity_t<std::function<std::string(const V&)>>& valueStringFun = {}) {
    const std::string indent = GetIndentByLeven(indentLevel);
    std::string out;
    for (const auto& [key, value] : map) {
      out += indent + TextOf(key) + " = " + (valueStringFun ? valueStringFun(value) : TextOf(value)) + ",\n";
    }
    return out;
  }
  // A value's own text form, as the dumps write it.
  template <class T>
  static std::string TextOf(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(v));
    } else if constexpr (requires { { v.ToString() } -> std::convertible_to<std::string>; }) {
      return v.ToString();
    } else if constexpr (requires { { v->ToString() } -> std::convertible_to<std::string>; }) {
      return v ? std::string(v->ToString()) : std::string();
    } else {
      return engine::text::FormatArg(v).ToString();
    }
  }

  // ---- XML ----
  // The attribute's value, or defaultValue when the node has none of that
  // name. A node that is not an element throws ArgumentError.
  static std::string ParseXmlNodeAttribute(const pugi::xml_node& node, std::string_view attName,
                                           std::string_view defaultValue);
  template <class T, class F>
  static T ParseXmlNodeAttribute(const pugi::xml_node& node, std::string_view attName, T defaultValue, F&& parseFun) {
    if (auto value = XmlAttribute(node, attName)) return parseFun(*value);
    return defaultValue;
  }
  // <eName name0="value0" .../>: names at even indices, a last name without value gets "".
  static void WriteElementAttribute(XmlWriter& xw, std::string_view eName, const std::vector<std::string>& _params);

  // ---- streams and files ----
  // A readable memory stream over the UTF-8 bytes of the text, at position 0.
  static std::shared_ptr<MemoryStream> String2Stream(std::string_view content);
  // Copies until a read gives 0. Checks, in order: destination absent, either
  // stream closed, source unreadable, destination unwritable, bufferSize < 1.
  static void CopyTo(Stream& source, Stream* destination, int bufferSize);
  // Replaces the file: the UTF-8 byte-order mark, then the text.
  static void Write(const std::string& path, std::string_view content);
  // The file's text, decoded by its byte-order mark (UTF-8 without one).
  static std::string ReadText(const std::string& path);
  // Names of the folders directly inside path.
  static std::vector<std::string> GetSubDirectoryNames(const std::string& path);

  // ---- bytes and bits ----
  static uint8_t RecyclingShiftLeft(uint8_t v, int bits);
  static uint8_t RecyclingShiftRight(uint8_t v, int bits);
  static uint32_t RecyclingShiftLeft(uint32_t v, int bits);
  static uint32_t RecyclingShiftRight(uint32_t v, int bits);
  // Most significant byte first.
  static void UInt4Bit(uint32_t v, uint32_t& v1, uint32_t& v2, uint32_t& v3, uint32_t& v4);
  static void Bit4UInt(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t& v);

  // ---- time (engine clock) ----
  // Whole milliseconds since 1970-01-01 UTC.
  static int64_t GetUtcTime();
  // 100-ns ticks since 0001-01-01 UTC.
  static int64_t GetUtcTicks();
  // "yyyy-MM-dd HH:mm:ss.ffffff", UTC.
  static std::string GetFormatUTCTime();
  // The time of day ("HH:mm:ss") of 1970-01-01 local time taken as UTC plus
  // the milliseconds. Throws ParseError for a text that is no 64-bit integer,
  // RangeError for a result outside the calendar.
  static std::string ConvertUnixTimeStampToDateTime(std::string_view strTimestamp);
  // 1970-01-01 plus the seconds, without a zone, as ticks since 0001-01-01.
  static int64_t ConvertUtcTimeStampToDateTime(int32_t timestamp);

  // ---- scene and screen half (CommonScene.cpp) ----
  // Direct children first at every level; "a/b" paths followed below each visited transform.
  static engine::Transform* FindTransformInChild(engine::Transform* root, std::string_view name);
  static engine::SceneObject* FindObjInChild(engine::SceneObject* root, std::string_view name);
  template <class T>
  static T* FindComponentInObjChild(engine::SceneObject* root, std::string_view childName, bool doCheck);
  static engine::SceneObject* GetParent(engine::SceneObject* child);
  static std::string GetHierarchyPath(engine::Transform* obj, engine::Transform* top);
  static std::string GetSceneObjectHierarchyPath(engine::SceneObject* go);

  static void TraverseSetLayer(engine::SceneObject* obj, int layer);
  static void SetLayer(engine::SceneObject* obj, std::string_view layer, bool recursive);
  static void ReplaceMaterial(engine::Transform* trans, const engine::Material* org,
                              const std::shared_ptr<engine::Material>& newMat);
  static void ReplaceMaterial(engine::Transform* trans, const std::shared_ptr<engine::Material>& newMat);
  static void DestroyChildren(engine::SceneObject* gameObject);
  static bool TryPlaySceneObjectAni(engine::SceneObject* ob, std::string_view aniName);

  // The point where the camera's ray through the screen point meets the plane
  // at height y; nothing when the ray runs parallel to the plane.
  static std::optional<engine::Vector3> ScreenPointToWorldXZPlane(const engine::Camera* camera,
                                                                  const engine::Vector3& screenPosition, float y);
  static bool IsInView(const engine::Vector3& worldPos, const engine::Camera* c);
  static engine::Vector2 ConvertPixelOffsetToWorldOffset(const engine::Vector2& pixelVec, const engine::Camera* cam);
  static void RectTransformSetWorldPositionWithScale(engine::RectTransform* trans, const engine::Camera* cm,
                                                     const engine::Vector2& scaler, const engine::Vector3& pos,
                                                     float scale);
  // The rich text broken into lines that fit the text component's width.
  static std::vector<std::string> SplitBattleLogText(const engine::Text* text, std::string_view value);

  // The unique-name counter back at its first value.
  static void ResetForTests();

 private:
  static std::optional<std::string> XmlAttribute(const pugi::xml_node& node, std::string_view attName);
  static void WarnMissingChild(engine::SceneObject* root, std::string_view childName, const std::type_info& type);
};

template <class T>
T* Common::FindComponentInObjChild(engine::SceneObject* root, std::string_view childName, bool doCheck) {
  if (!engine::Object::IsAlive(root)) return nullptr;
  if (T* own = root->GetComponent<T>()) return own;
  engine::SceneObject* child = FindObjInChild(root, childName);
  if (!child) {
    if (doCheck) WarnMissingChild(root, childName, typeid(T));
    return nullptr;
  }
  return child->GetComponent<T>();
}

}  // namespace KXW
