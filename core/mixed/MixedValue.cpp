/*
 * Turns configuration text plus a type word into a typed MixedValue. FromString finds the parser
 * for the word in a shared registry, and the parser splits and converts the text; AddParser
 * extends that registry and the table of readable kind names used in error messages. Commas
 * separate the components of one value and semicolons the items of an array. A null result means
 * an unknown word or too few components, so callers have to check for it.
 */
#include "core/mixed/MixedValue.h"

#include <array>
#include <typeindex>
#include <unordered_map>

#include "core/common/Common.h"
#include "engine/runtime/TypeName.h"
#include "core/log/D.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"

namespace KXW {
namespace detail {

// Created on first use, so it is ready even when another static initialiser registers a kind. The
// map has no lock, so kinds must not be added while another thread reads names.
std::unordered_map<std::type_index, const char*>& KindNames() {
  static std::unordered_map<std::type_index, const char*> names = {
      {typeid(bool), "bool"},
      {typeid(int32_t), "int"},
      {typeid(float), "float"},
      {typeid(std::string), "string"},
      {typeid(engine::Vector2), "Vector2"},
      {typeid(engine::Vector3), "Vector3"},
      {typeid(engine::Quaternion), "Quaternion"},
      {typeid(engine::Color), "Color"},
      {typeid(MixedValue::IntArray), "int[]"},
      {typeid(MixedValue::FloatArray), "float[]"},
      {typeid(MixedValue::StringArray), "string[]"},
      {typeid(MixedValue::Vector3Array), "Vector3[]"},
  };
  return names;
}

// Kinds without a registered name fall back to the engine's readable type name.
std::string KindName(const std::type_info& type) {
  const auto& names = KindNames();
  if (auto it = names.find(type); it != names.end()) return it->second;
  return engine::ReadableTypeName(type);
}

// A null held type stands for a value that holds nothing and is printed as "null".
void LogKindError(const std::type_info* held, const std::type_info& wanted) {
  D::Error("MixedValue类型是{0}，期望{1}", held ? KindName(*held) : std::string("null"), KindName(wanted));
}

}  // namespace detail

namespace {

std::vector<std::string> Parts(const std::string& value, char separator) {
  return engine::text::Split(value, separator);
}

// The first n comma-separated numbers; nothing when fewer parts are there.
template <size_t N>
std::optional<std::array<float, N>> Components(const std::string& value) {
  auto parts = Parts(value, ',');
  // Too few parts give no result, while extra ones are ignored: with N = 3, "1,2,3,4" yields 1, 2,
  // 3 and "1,2" yields nothing.
  if (parts.size() < N) return std::nullopt;
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = engine::text::ToFloat(parts[i]);
  return out;
}

// Unlike Components, accepts a short item and leaves the missing components at their default, so
// one incomplete entry does not discard a whole array.
engine::Vector3 LenientVector3(const std::string& item) {
  auto parts = Parts(item, ',');
  engine::Vector3 v;
  for (size_t i = 0; i < 3 && i < parts.size(); ++i) v[static_cast<int>(i)] = engine::text::ToFloat(parts[i]);
  return v;
}

// Array kinds are listed under two words, such as "int_array" and "int[]", that share one parser.
engine::Dictionary<std::string, MixedValue::Parser> BuildRegistry() {
  engine::Dictionary<std::string, MixedValue::Parser> map;
  const std::pair<const char*, MixedValue::Parser> table[] = {
      {"bool", &MixedValue::MVParser_bool},
      {"int", &MixedValue::MVParser_int},
      {"float", &MixedValue::MVParser_float},
      {"string", &MixedValue::MVParser_string},
      {"vector2", &MixedValue::MVParser_vector2},
      {"vector3", &MixedValue::MVParser_vector3},
      {"quaternion", &MixedValue::MVParser_quaternion},
      {"color_rgba", &MixedValue::MVParser_color_rgba},
      {"color_rgba255", &MixedValue::MVParser_color_rgba255},
      {"color_rgb255", &MixedValue::MVParser_color_rgb255},
      {"int_array", &MixedValue::MVParser_int_array},
      {"int[]", &MixedValue::MVParser_int_array},
      {"string_array", &MixedValue::MVParser_string_array},
      {"string[]", &MixedValue::MVParser_string_array},
      {"float_array", &MixedValue::MVParser_float_array},
      {"float[]", &MixedValue::MVParser_float_array},
      {"vector3_array", &MixedValue::MVParser_vector3_array},
      {"vector3[]", &MixedValue::MVParser_vector3_array},
  };
  for (const auto& [word, parser] : table) map.Add(word, parser);
  return map;
}

// The one registry behind both lookup and AddParser, filled with the built-in words on first use.
engine::Dictionary<std::string, MixedValue::Parser>& Registry() {
  static engine::Dictionary<std::string, MixedValue::Parser> registry = BuildRegistry();
  return registry;
}

}  // namespace

const engine::Dictionary<std::string, MixedValue::Parser>& MixedValue::StringParserMap() { return Registry(); }

void MixedValue::AddParser(const std::string& word, Parser parser, const std::type_info& kind, const char* kindName) {
  Registry().TryAdd(word, std::move(parser));
  // emplace leaves an existing entry alone, so a kind that already has a name keeps it.
  detail::KindNames().emplace(std::type_index(kind), kindName);
}

// The word is looked up as given, without trimming or changing case. An unknown word is logged
// here; a parser that returns null for too few components passes it on without a message from this
// function.
MixedValuePtr MixedValue::FromString(const std::string& value, const std::string& type) {
  const Parser* parser = StringParserMap().Find(type);
  if (!parser) {
    D::Error("[MixedValue] Act property type '{0}' not supported.", type);
    return nullptr;
  }
  return (*parser)(value);
}

std::vector<std::string> MixedValue::GetRegisteredTypes() {
  std::vector<std::string> out;
  for (const auto& word : StringParserMap().Keys()) out.push_back(word);
  return out;
}

// Writes the comma form that MVParser_vector3 splits.
std::string MixedValue::ToString(const engine::Vector3& v) { return engine::text::Format("{0},{1},{2}", v.x, v.y, v.z); }

// Scales all four channels by 255, so the text suits the "color_rgba255" parser and not
// "color_rgba".
std::string MixedValue::ToString(const engine::Color& c) {
  return engine::text::Format("{0},{1},{2},{3}", c.r * 255.0f, c.g * 255.0f, c.b * 255.0f, c.a * 255.0f);
}

// Only "true" counts, in any case and with surrounding space, so " TRUE " is true while "1" and
// "yes" are false.
MixedValuePtr MixedValue::MVParser_bool(const std::string& value) {
  std::string_view t = engine::text::Trim(value);
  return New(engine::text::EqualsIgnoreCaseAscii(t, "true"));
}

MixedValuePtr MixedValue::MVParser_int(const std::string& value) { return New(engine::text::ToInt32(value)); }

MixedValuePtr MixedValue::MVParser_float(const std::string& value) { return New(engine::text::ToFloat(value)); }

// Keeps the text exactly as given, including spaces and separators.
MixedValuePtr MixedValue::MVParser_string(const std::string& value) { return New(value); }

MixedValuePtr MixedValue::MVParser_vector2(const std::string& value) {
  auto c = Components<2>(value);
  return c ? New(engine::Vector2((*c)[0], (*c)[1])) : nullptr;
}

MixedValuePtr MixedValue::MVParser_vector3(const std::string& value) {
  auto c = Components<3>(value);
  return c ? New(engine::Vector3((*c)[0], (*c)[1], (*c)[2])) : nullptr;
}

MixedValuePtr MixedValue::MVParser_quaternion(const std::string& value) {
  auto c = Components<4>(value);
  return c ? New(engine::Quaternion((*c)[0], (*c)[1], (*c)[2], (*c)[3])) : nullptr;
}

// Takes the channels as they are, without the division by 255 that the two parsers below apply.
MixedValuePtr MixedValue::MVParser_color_rgba(const std::string& value) {
  auto c = Components<4>(value);
  return c ? New(engine::Color((*c)[0], (*c)[1], (*c)[2], (*c)[3])) : nullptr;
}

// "255,0,51,255" becomes 1, 0, 0.2, 1.
MixedValuePtr MixedValue::MVParser_color_rgba255(const std::string& value) {
  auto c = Components<4>(value);
  return c ? New(engine::Color((*c)[0] / 255.0f, (*c)[1] / 255.0f, (*c)[2] / 255.0f, (*c)[3] / 255.0f)) : nullptr;
}

// Needs three channels and fixes alpha at 1; a fourth number in the text is ignored.
MixedValuePtr MixedValue::MVParser_color_rgb255(const std::string& value) {
  auto c = Components<3>(value);
  return c ? New(engine::Color((*c)[0] / 255.0f, (*c)[1] / 255.0f, (*c)[2] / 255.0f, 1.0f)) : nullptr;
}

MixedValuePtr MixedValue::MVParser_int_array(const std::string& value) {
  IntArray out;
  for (const auto& item : Parts(value, ';')) out.push_back(engine::text::ToInt32(item));
  return New(std::move(out));
}

MixedValuePtr MixedValue::MVParser_string_array(const std::string& value) { return New(Parts(value, ';')); }

MixedValuePtr MixedValue::MVParser_float_array(const std::string& value) {
  FloatArray out;
  for (const auto& item : Parts(value, ';')) out.push_back(engine::text::ToFloat(item));
  return New(std::move(out));
}

// "1,2,3;4" gives (1,2,3) and (4,0,0).
MixedValuePtr MixedValue::MVParser_vector3_array(const std::string& value) {
  // An item with fewer than three components keeps 0 for the missing ones.
  Vector3Array out;
  for (const auto& item : Parts(value, ';')) out.push_back(LenientVector3(item));
  return New(std::move(out));
}

}  // namespace KXW
