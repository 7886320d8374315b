
/*
 * Publishes the Common helpers, the memory stream, the XML writer and the text assets to Lua. Two
 * static Exports objects at the end of their sections carry the entry functions; one covers text
 * assets, the other registers the stream types and then fills a single Common class in two passes.
 * Functions whose signatures suit Lua are bound directly, and the others go through small lambdas.
 * Those lambdas turn tables into dictionaries and back, map nil to null or empty text, and pass
 * output parameters through Out. The quoted names are what scripts call, so renaming a C++
 * function must leave them as they are.
 */
#include <map>
#include <tuple>
#include <unordered_map>

#include "core/common/Common.h"
#include "core/common/TextAssetHelper.h"
#include "engine/lua/Class.h"
#include "engine/assets/Material.h"
#include "engine/render/Camera.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/Utf.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace KXW {
namespace {

using engine::lua::Class;
using engine::lua::Out;
using Str = const std::string&;
using Table = std::map<std::string, std::string>;

// A separator from a script: the first UTF-16 unit of the text.
char16_t Separator(Str s, const char* what) {
  // Anything after the first unit is ignored, so "=>" separates at '='. A character beyond U+FFFF
  // would contribute only half of its surrogate pair.
  const std::u16string u = engine::text::ToUtf16(s);
  // Guards u[0], and names the offending argument through what.
  if (u.empty()) throw engine::ArgumentError(std::string(what) + " must not be empty");
  return u[0];
}

// Lua tables have no order of their own; keys go in sorted order.
Common::StringMap FromTable(const Table& t) {
  Common::StringMap m;
  // A std::map holds each key once, so Add cannot meet a repeated key here.
  for (const auto& [k, v] : t) m.Add(k, v);
  return m;
}

// The dictionary's order is given up here, since a Lua table would not keep it.
std::unordered_map<std::string, std::string> ToTable(const Common::StringMap& m) { return {m.begin(), m.end()}; }

void ExportStreams() {
  // No constructor is registered, so within these bindings a script obtains its stream from
  // String2Stream.
  Class<MemoryStream>("KXW.MemoryStream")
      .Property("CanRead", &MemoryStream::CanRead)
      .Property("CanWrite", &MemoryStream::CanWrite)
      .Property("Position", [](const MemoryStream& s) { return static_cast<int64_t>(s.Position()); },
                [](MemoryStream& s, int64_t p) {
                  // Must precede the cast: -1 as size_t would be an enormous position.
                  if (p < 0) throw engine::ArgumentError("Position must not be negative");
                  s.SetPosition(static_cast<size_t>(p));
                })
      .Property("Length", [](const MemoryStream& s) { return static_cast<int64_t>(s.Length()); })
      .Method("ReadToEnd", &MemoryStream::ReadToEnd)
      .Method("Close", &MemoryStream::Close);
  // Scripts create this one themselves, can pass it to WriteElementAttribute, and read the result
  // with ToString.
  Class<XmlWriter>("KXW.XmlWriter")
      .Constructor<>()
      .Method("WriteStartElement", &XmlWriter::WriteStartElement)
      .Method("WriteAttributeString", &XmlWriter::WriteAttributeString)
      .Method("WriteString", &XmlWriter::WriteString)
      .Method("WriteEndElement", &XmlWriter::WriteEndElement)
      .Method("ToString", &XmlWriter::ToString);
}

void ExportTextDataAndTime(Class<Common>& c) {
  // Static returns the class again, which allows the chain. Default arguments are not part of a
  // function pointer's type, so GetIndentByLeven is registered once for each argument count
  // through lambdas.
  c.Static("FloatEqual", &Common::FloatEqual)
      .Static("IsClamp", &Common::IsClamp)
      .Static("SimplifyDegree_360", &Common::SimplifyDegree_360)
      .Static("SimplifyDegree_90", &Common::SimplifyDegree_90)
      .Static("DegreeTowards", &Common::DegreeTowards)
      .Static("Concat", &Common::Concat)
      .Static("Scanf", &Common::Scanf)
      .Static("StringReplace", &Common::StringReplace)
      .Static("IsStringIllegal", &Common::IsStringIllegal)
      .Static("GetValueInDic",
              [](std::optional<Table> dic, std::optional<std::string> key) {
                // A nil table becomes a null map and a nil key becomes "", so both reach the
                // assertion inside GetValueInDic instead of failing during argument conversion.
                if (!dic) return Common::GetValueInDic(nullptr, key.value_or(""));
                // Named so that the pointer passed next stays valid for the call; the result is a
                // separate string and may outlive the map.
                const Common::StringMap m = FromTable(*dic);
                return Common::GetValueInDic(&m, key.value_or(""));
              })
      .Static("GetUniqueName", &Common::GetUniqueName)
      .Static("DecodeVec3Base64", &Common::DecodeVec3Base64)
      .Static("SplitStringStringMap",
              [](Str ssm, Str sep, Str kvSep, bool isTrim) {
                // Both separators are checked before any splitting starts, so an empty one throws
                // even when the text itself is empty.
                return ToTable(Common::SplitStringStringMap(ssm, Separator(sep, "sep"), Separator(kvSep, "kvSep"), isTrim));
              })
      .Static("SplitIntStringMap",
              [](Str ssm, Str sep, Str kvSep, bool isTrim) {
                // Kept in a variable because begin and end must come from the same dictionary. The
                // keys stay integers, so scripts index the table with 7 and not "7".
                auto m = Common::SplitIntStringMap(ssm, Separator(sep, "sep"), Separator(kvSep, "kvSep"), isTrim);
                return std::map<int32_t, std::string>(m.begin(), m.end());
              })
      .Static("ConcatStringStringMap",
              [](const Table& desc, Str sep, Str kvSep) { return Common::ConcatStringStringMap(FromTable(desc), sep, kvSep); })
      .Static("GetIndentByLeven", [](int level) { return Common::GetIndentByLeven(level); })
      .Static("GetIndentByLeven", [](int level, Str base) { return Common::GetIndentByLeven(level, base); })
      .Static("LogCollectionString",
              [](const std::vector<std::string>& list, int level) { return Common::LogCollectionString(list, level); })
      .Static("LogDictionaryString",
              [](const Table& map, int level) { return Common::LogDictionaryString(map, level); })
      .Static("LogDictionaryString",
              [](const Table& map, int level, std::function<std::string(std::string)> valueText) {
                // Capturing by reference is enough, as the callback is used only during this call.
                // An empty valueText leaves the values unchanged: key a with value 1 at level 1
                // gives four spaces and then "a = 1,".
                return Common::LogDictionaryString(
                    map, level, [&](const std::string& v) { return valueText ? valueText(v) : v; });
              })
      .Static("WriteElementAttribute", &Common::WriteElementAttribute)
      .Static("String2Stream", &Common::String2Stream)
      .Static("Write", &Common::Write)
      .Static("ReadText", &Common::ReadText)
      .Static("GetSubDirectoryNames", &Common::GetSubDirectoryNames)
      .Static("UInt4Bit",
              [](uint32_t v, Out<uint32_t>& v1, Out<uint32_t>& v2, Out<uint32_t>& v3, Out<uint32_t>& v4) {
                // Dereferencing an Out yields the uint32_t that Common writes into, so the C++
                // signature needs no knowledge of Lua.
                Common::UInt4Bit(v, *v1, *v2, *v3, *v4);
              })
      .Static("Bit4UInt",
              [](uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, Out<uint32_t>& v) {
                // Takes the bytes in the order UInt4Bit gives them: 0x12, 0x34, 0x56, 0x78 make
                // 0x12345678 again.
                Common::Bit4UInt(v1, v2, v3, v4, *v);
              })
      .Static("GetUtcTime", &Common::GetUtcTime)
      .Static("GetUtcTicks", &Common::GetUtcTicks)
      .Static("GetFormatUTCTime", &Common::GetFormatUTCTime)
      .Static("ConvertUnixTimeStampToDateTime", &Common::ConvertUnixTimeStampToDateTime)
      .Static("ConvertUtcTimeStampToDateTime", &Common::ConvertUtcTimeStampToDateTime);
}

void ExportSceneAndScreen(Class<Common>& c) {
  using engine::Camera;
  using engine::Material;
  using engine::SceneObject;
  using engine::Transform;
  using engine::Vector2;
  using engine::Vector3;
  using Maybe = std::optional<float>;
  // Object pointers are handed on unchanged, so handling of null or destroyed objects is left to
  // the Common functions. ReplaceMaterial appears twice because the forms with and without org are
  // separate C++ overloads.
  c.Static("FindTransformInChild", &Common::FindTransformInChild)
      .Static("FindObjInChild", &Common::FindObjInChild)
      .Static("GetParent", &Common::GetParent)
      .Static("GetHierarchyPath", &Common::GetHierarchyPath)
      .Static("GetSceneObjectHierarchyPath", &Common::GetSceneObjectHierarchyPath)
      .Static("TraverseSetLayer", &Common::TraverseSetLayer)
      .Static("SetLayer", &Common::SetLayer)
      .Static("ReplaceMaterial",
              [](Transform* t, const std::shared_ptr<Material>& org, const std::shared_ptr<Material>& newMat) {
                // org is lent as a plain pointer for the length of the call, while newMat keeps
                // its shared ownership so that it can be held afterwards.
                Common::ReplaceMaterial(t, org.get(), newMat);
              })
      .Static("ReplaceMaterial",
              [](Transform* t, const std::shared_ptr<Material>& newMat) { Common::ReplaceMaterial(t, newMat); })
      .Static("DestroyChildren", &Common::DestroyChildren)
      .Static("TryPlaySceneObjectAni", &Common::TryPlaySceneObjectAni)
      // x, y, z; three nils when the ray never meets the plane.
      .Static("ScreenPointToWorldXZPlane",
              [](const Camera* camera, Vector3 screen, float y) -> std::tuple<Maybe, Maybe, Maybe> {
                auto p = Common::ScreenPointToWorldXZPlane(camera, screen, y);
                // An empty braced return builds a tuple of three empty optionals, so a script can
                // unpack three results in either case and test the first for nil.
                if (!p) return {};
                return {p->x, p->y, p->z};
              })
      .Static("IsInView", &Common::IsInView)
      .Static("ConvertPixelOffsetToWorldOffset", &Common::ConvertPixelOffsetToWorldOffset)
      .Static("RectTransformSetWorldPositionWithScale", &Common::RectTransformSetWorldPositionWithScale)
      .Static("SplitBattleLogText", &Common::SplitBattleLogText);
}

void ExportTextAssets() {
  // Building the string from an iterator range keeps embedded zero bytes, which a C-string
  // conversion would cut at. The property lambdas capture this helper by value because they are
  // stored and outlive this function.
  auto bytesText = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
  // Both properties have a getter only, so scripts can read this asset but not assign to it.
  Class<engine::TextAsset>("engine.TextAsset")
      .Base<engine::Object>()
      .Property("text", [](const engine::TextAsset& a) { return a.Text(); })
      .Property("bytes", [bytesText](const engine::TextAsset& a) { return bytesText(a.Bytes()); });
  // Unlike its base, this class can be created from Lua, with or without a name, and its text and
  // bytes can be filled in. Both factories return shared pointers, so ownership can be shared with
  // C++ code.
  Class<ABTextAsset>("ABTextAsset")
      .Base<engine::TextAsset>()
      .Factory([] { return std::make_shared<ABTextAsset>(); })
      .Factory([](std::string name) { return std::make_shared<ABTextAsset>(std::move(name)); })
      .Field("ABText", &ABTextAsset::ABText)
      // Bytes cross as a Lua string, byte for byte.
      .Property("ABBytes", [bytesText](const ABTextAsset& a) { return bytesText(a.ABBytes); },
                [](ABTextAsset& a, std::string_view b) { a.ABBytes.assign(b.begin(), b.end()); });
  // GetBytes returns a string here for the same reason as the properties above; a null asset goes
  // through to TextAssetHelper unchanged.
  Class<TextAssetHelper>("TextAssetHelper")
      .Static("GetText", [](const engine::TextAsset* a) { return TextAssetHelper::GetText(a); })
      .Static("GetBytes", [bytesText](const engine::TextAsset* a) { return bytesText(TextAssetHelper::GetBytes(a)); });
}
// Constructed during static initialisation. This pointer is the only use of ExportTextAssets here,
// so removing the object would leave the text asset classes unregistered.
const engine::lua::Exports kTextAssetExports(&ExportTextAssets);

void ExportCommon() {
  ExportStreams();
  // One object serves both calls, so the two halves end up under the same script name.
  Class<Common> c("KXW.Common");
  ExportTextDataAndTime(c);
  ExportSceneAndScreen(c);
}
// Keeps ExportCommon separate from the text asset registration; neither entry function relies on
// the other having run first within this code.
const engine::lua::Exports kCommonExports(&ExportCommon);
}  // namespace

}  // namespace KXW
