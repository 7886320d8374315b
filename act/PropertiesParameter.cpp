/*
 * Supplies act property values that come from outside the act's own text. The enumeration parsers
 * turn configuration words into variant values, and start-up registers them under their type
 * words. GetExternalParameter serves the header's property templates: it tries the stored
 * parameters, then the caller's argument text, and its null result becomes the reader's default,
 * or false from TryGetProperty. The dynamic evaluator's warnings pass through one process-wide
 * set.
 */
#include "act/PropertiesParameter.h"

#include <mutex>

#include "act/ActTypes.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/text/StringUtil.h"

namespace KXW {

MixedValuePtr MixedValue::MVParser_track_direction_type(const std::string& value) {
  // Any ASCII case; the first enumerator otherwise.
  for (const auto& [name, type] : EnumNames(TrackDirectionType{})) {
    if (engine::text::EqualsIgnoreCaseAscii(name, value)) return New(type);
  }
  // Reached for text that matches no name, such as an empty string; if the assert returns, the
  // result is Fixed, the zero value.
  D::Assert(false, "");
  return New(TrackDirectionType{});
}

MixedValuePtr MixedValue::MVParser_rotation_type(const std::string& value) {
  Act::RotationType type;
  D::Assert(Common::EnumTryParse(value, type), "");
  return New(type);
}

namespace Act {

void AddMixedValueTypes() {
  static std::once_flag once;
  // Both the initialiser below and an explicit call from another program can arrive here; the
  // parsers are added a single time.
  std::call_once(once, [] {
    MixedValue::AddParser("track_dir", &MixedValue::MVParser_track_direction_type, typeid(TrackDirectionType),
                          "TrackDirectionType");
    MixedValue::AddParser("track_direction_type", &MixedValue::MVParser_track_direction_type,
                          typeid(TrackDirectionType), "TrackDirectionType");
    MixedValue::AddParser("RotationType", &MixedValue::MVParser_rotation_type, typeid(RotationType), "RotationType");
  });
}

namespace {
// Beside the act system's property reading, which every act configuration goes through.
[[maybe_unused]] const bool gMixedValueTypes = (AddMixedValueTypes(), true);

std::set<std::string>& Warned() {
  // Built on first use, so a formula read during static initialisation already finds the set.
  static std::set<std::string> warned;
  return warned;
}
}  // namespace

void DynamicPropertyMgr::WarnOnce(const std::string& formula) {
  if (!Warned().insert(formula).second) return;
  D::Warning("[DynamicPropertyMgr] Dynamic property '" + formula + "' is not evaluated: it reads as zero.");
}

void DynamicPropertyMgr::ResetForTests() { Warned().clear(); }

MixedValuePtr PropertiesParameter::GetExternalParameter(const std::string& key, const std::string& typeWord,
                                                        const std::string& name) {
  // A stored value hides the argument text and is returned as it is, whatever type word this
  // reader passes.
  if (const MixedValuePtr* v = ExternalParameter.Find(key)) return *v;
  auto arg = mExternalArgs.find(key);
  const std::string actClass = CurrentRefActData ? CurrentRefActData->NodeType : std::string();
  if (arg == mExternalArgs.end()) {
    D::Error("外部属性 {0} 没有得到真实输入, ad = {1}.", name, actClass);
    return nullptr;
  }
  MixedValuePtr v = MixedValue::FromString(arg->second, typeWord);
  if (!v) {
    D::Error("外部属性 {0} 解析失败，ov = {1}, key = {2}, ctype = {3}", name, arg->second, key, typeWord);
    return nullptr;
  }
  // Under the property's name: the key keeps reading the caller's text, parsed by each reader's type word.
  ExternalParameter.Set(name, v);
  return v;
}

// A name in more than one table is returned once, and without a current act the set is empty.
std::set<std::string> PropertiesParameter::GetKeys() const {
  std::set<std::string> out;
  const ActData* act = CurrentRefActData;
  if (!act) return out;
  for (const auto& k : act->StaticProperties.Keys()) out.insert(k);
  for (const auto& k : act->ExternalProperties.Keys()) out.insert(k);
  for (const auto& k : act->DynamicProperties.Keys()) out.insert(k);
  return out;
}

}  // namespace Act
}  // namespace KXW
