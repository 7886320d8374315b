/*
 * Implements the act records: copying and ordering acts, listing the argument keys they expect,
 * dropping parse results, and the editor helpers for the clipboards and a heap profile. The raw
 * text is the source, and the tables and indexes are derived from it, so both Clear methods leave
 * the raw text in place for another parse. Listing keys reads the raw text directly and works
 * before a parse. The clipboards and the profile are static state and last until replaced or
 * reset.
 */
#include "act/ActSetData.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>

#include "core/log/D.h"
#include "engine/text/StringUtil.h"

namespace KXW {

namespace {

int Sign(float left, float right) { return left > right ? 1 : (left == right ? 0 : -1); }

// base with every "%i%" replaced by the decimal i.
std::string Expand(const std::string& base, int i) { return engine::text::Replace(base, "%i%", std::to_string(i)); }

}  // namespace

// ---- ActData ----

void ActData::Set(const ActData& other) {
  // Copy construction and assignment also come through here, so a freshly copied act has to be
  // parsed before a set can run it.
  RawProperties = other.RawProperties;
  RawStartTime = other.RawStartTime;
  type = other.type;
  Enable = other.Enable;
  StopWhenCancel = other.StopWhenCancel;
  CreateWhenCanceled = other.CreateWhenCanceled;
}

void ActData::AddRawProperty(std::string name, std::string value, std::string typeWord) {
  RawProperties.push_back({std::move(name), std::move(value), std::move(typeWord)});
}

const ActPropertyData* ActData::GetRawProperty(const std::string& name) const {
  // The first entry of a name wins. The pointer returned leads into RawProperties and is no longer
  // valid once that vector grows or is replaced.
  for (const auto& p : RawProperties)
    if (p.name == name) return &p;
  return nullptr;
}

int ActData::Compare(const ActData& left, const ActData& right) {
  // Offsets decide only between two point acts: 0.2 against 0.1 gives 1. Equal values give 0, so a
  // stable sort keeps their authored order.
  if (left.StartPoint.empty() || right.StartPoint.empty()) return Sign(left.StartTime, right.StartTime);
  return Sign(left.StartPointOffset, right.StartPointOffset);
}

void ActData::Clear() {
  // Only the tables are emptied; NodeType and the start fields keep their last values.
  StaticProperties.Clear();
  ExternalProperties.Clear();
  DynamicProperties.Clear();
}

std::vector<std::pair<std::string, std::string>> ActData::GetExternalPropertyPairs() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : RawProperties) {
    if (p.value.starts_with("#")) {
      // A bare "#" names no key, so it yields no pair.
      if (p.value.size() == 1) continue;
      out.emplace_back(p.name, p.value.substr(1));
    }
    // "$t_%i%" gives t_1 to t_5, each name paired with itself as the key.
    if (p.name.starts_with("$") && p.name.find("%i%") != std::string::npos) {
      const std::string base = p.name.substr(1);
      for (int i = 1; i <= 5; ++i) out.emplace_back(Expand(base, i), Expand(base, i));
    }
  }
  // The offset stays part of the key: "#hit,0.2" gives "hit,0.2".
  if (RawStartTime.starts_with("#")) out.emplace_back("RawStartTime", RawStartTime.substr(1));
  return out;
}

// ---- ActSetData ----

void ActSetData::Clear() {
  ActDataListTime.clear();
  ActDataListPoint.Clear();
  ActDataListEvent.Clear();
  for (const auto& a : AllActData)
    if (a) a->Clear();
}

std::vector<std::string> ActSetData::GetAllExternalPropertyKeys() const {
  std::vector<std::string> out;
  for (const auto& a : AllActData) {
    if (!a) continue;
    // Several acts may ask for the same key; it is listed once, at the place where it first
    // appears.
    for (auto& [name, key] : a->GetExternalPropertyPairs())
      if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  }
  return out;
}

namespace Act {

// ---- timelines ----

std::map<std::string, std::string> SkillTimelineItem::GetExternalArgs() const {
  std::map<std::string, std::string> out;
  for (const auto& p : externalArgs) out[p.name] = p.value;
  return out;
}

int SkillTimelineItem::Compare(const SkillTimelineItem& left, const SkillTimelineItem& right) {
  return Sign(left.time, right.time);
}

void SkillTimeline::Sort() {
  // The sort is stable, so items with equal times keep the order they had.
  std::stable_sort(actSets.begin(), actSets.end(), [](const auto& a, const auto& b) {
    return a && b && SkillTimelineItem::Compare(*a, *b) < 0;
  });
}

// ---- editor records ----

ActProperty::ActProperty(std::string name, bool value, std::string description) {
  // Each constructor sets the type tag and the default value from the same argument type, so the
  // two agree.
  Init(std::move(name), Type::Bool, std::move(description));
  DefaultValue = MixedValue::New(value);
}
ActProperty::ActProperty(std::string name, int value, std::string description) {
  Init(std::move(name), Type::Int, std::move(description));
  DefaultValue = MixedValue::New(static_cast<int32_t>(value));
}
ActProperty::ActProperty(std::string name, float value, std::string description) {
  Init(std::move(name), Type::Float, std::move(description));
  DefaultValue = MixedValue::New(value);
}
ActProperty::ActProperty(std::string name, engine::Vector3 value, std::string description) {
  Init(std::move(name), Type::Vector3, std::move(description));
  DefaultValue = MixedValue::New(value);
}
ActProperty::ActProperty(std::string name, std::vector<engine::Vector3> value, std::string description) {
  Init(std::move(name), Type::Vector3Array, std::move(description));
  DefaultValue = MixedValue::New(std::move(value));
}
void ActProperty::Init(std::string name, Type type, std::string description) {
  Name = std::move(name);
  ValueType = type;
  Description = std::move(description);
}

// ---- clipboards and the heap profile ----

void ActDataUtility::CopyAct(const ActData& actData) { actBoard_ = std::make_shared<ActData>(actData); }

void ActDataUtility::CopySkillTimelineItem(const SkillTimelineItem& item) {
  // The clipboard holds its own copy, so later edits to item do not reach it; the copy carries no
  // tags.
  itemBoard_ = std::make_shared<SkillTimelineItem>(item);
}

void ActDataUtility::PasteActValues(ActData* actData) {
  // Set overwrites the type word as well, so without this comparison a paste could turn one act
  // kind into another.
  if (actData && actBoard_ && actData->type == actBoard_->type) actData->Set(*actBoard_);
}

void ActDataUtility::PasteActAsNew(ActSetData* actSetData) {
  // The act joins AllActData only; the indexes do not list it until the next parse.
  if (actSetData && actBoard_) actSetData->AddActData(actBoard_);
}

void ActDataUtility::PasteSkillTimelineItemAsNew(SkillTimeline* timeline) {
  // Goes to the end whatever its time is; Sort has to run to put it in time order.
  if (timeline && itemBoard_) timeline->actSets.push_back(itemBoard_);
}

void ActDataUtility::StartMemoryProfile(const std::string& identifier) {
  if (profiling_) {
    D::Error("[MemoryProfile]Already started");
    return;
  }
  profileId_ = identifier;
  // Read after the identifier is stored, so memory taken for that string belongs to the baseline
  // and is not counted as growth.
  profileHeap_ = mallinfo2().uordblks;
  profiling_ = true;
}

void ActDataUtility::FinishMemoryProfile() {
  if (!profiling_) {
    D::Error("[MemoryProfile]Not running");
    return;
  }
  profiling_ = false;
  // Both sizes become double before the subtraction, because unsigned values would wrap when the
  // heap has shrunk: from 10240 bytes down to 7168 gives -3KB.
  const double grown = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(profileHeap_)) / 1024.0;
  // The heap here is not collected: no collections ever happen.
  D::Log("[MemoryProfile]<" + profileId_ + ">" + std::to_string(static_cast<long long>(std::llround(grown))) + "KB, GC 0");
}

void ActDataUtility::ResetForTests() {
  // Puts the static state back to its initial values, so a profile left running cannot make the
  // next start fail.
  actBoard_.reset();
  itemBoard_.reset();
  profiling_ = false;
  profileId_.clear();
  profileHeap_ = 0;
}

}  // namespace Act
}  // namespace KXW
