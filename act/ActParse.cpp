/*
 * Turns the raw text of act sets into the form the running sets use. Acts that are enabled and of
 * a known kind have their properties sorted into external, dynamic and static ones, and are then
 * filed in the set by start time, point or event. Bad entries are logged and passed over, so one
 * mistake does not stop the rest of a set. Filing appends to the set's lists, so the entry points
 * that take whole sets clear each one first.
 */
#include "act/ActMgr.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <cstdlib>

#include "core/log/D.h"
#include "engine/text/StringUtil.h"

namespace KXW::Act {

namespace {

// The whole text as a decimal number (surrounding blanks allowed).
std::optional<float> Decimal(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  // Empty or blank text is no number.
  if (!*begin) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not reset it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing text rejects the whole: "0.5s" is not a time and would be taken as an event name.
  if (*end) return std::nullopt;
  // Only plain decimals: no hexadecimal, infinities or NaN.
  for (const char* p = begin; p < end; ++p)
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' ||
          *p == 'E' || *p == ' ' || *p == '\t'))
      return std::nullopt;
  return static_cast<float>(v);
}

void Duplicate(const std::string& setName, const ActData& act, const std::string& property) {
  D::Error("Duplication act property, ActSet = {0}, ActData = {1}, Property = {2}", setName, act.type, property);
}

void InvalidExternal(const std::string& setName, const ActPropertyData& p) {
  D::Error("Invalid external property in '{0}', name = {1}, value = {2}", setName, p.name, p.value);
}

// Keys, families and the start_time of point acts share this duplicate check. It covers external
// properties alone: a static one of the same name is not noticed.
void AddExternal(ActData& act, const std::string& setName, const std::string& name, ActData::KeyAndType value) {
  if (!act.ExternalProperties.TryAdd(name, std::move(value))) Duplicate(setName, act, name);
}

}  // namespace

// The number is tried first: "1.5" is a time, "#hit,0.5" a point and "OnHit" an event. Empty text
// would count as an event, so the parser rejects it beforehand.
ActMgr::ActTriggerType ActMgr::CheckActTriggerType(const std::string& text) {
  if (Decimal(text)) return ActTriggerType::Time;
  if (text.starts_with("#")) return ActTriggerType::Point;
  return ActTriggerType::Event;
}

void ActMgr::ParseActSetData() {
  if (!m_ActSetDataMap) return;
  for (const auto& entry : *m_ActSetDataMap) {
    if (!entry.second) continue;
    entry.second->Clear();
    ParseActSetDataProperties(*entry.second);
  }
}

void ActMgr::ParseActSetData(const std::vector<std::shared_ptr<ActSetData>>& sets) {
  for (const auto& s : sets) {
    if (!s) continue;
    s->Clear();
    ParseActSetDataProperties(*s);
  }
}

// Does not clear the set, so callers do that first; a second run would otherwise file its acts
// twice.
void ActMgr::ParseActSetDataProperties(ActSetData& set) {
  for (const auto& actPtr : set.AllActData) {
    if (!actPtr || !actPtr->Enable) continue;
    ActData& act = *actPtr;
    if (!HasActKind(act.type)) {
      // Drops a node type left by an earlier parse, when the kind was still registered.
      act.NodeType.clear();
      D::Error("Invalid act in '{0}', unkown act type: {1}.", set.Name, act.type);
      continue;
    }
    act.NodeType = "KXW.Act." + act.type;
    // Runs before the start time is read, so a raw external property called start_time is filed
    // ahead of the one a point act adds.
    ParseActDataProperties(act, set.Name);
    if (act.RawStartTime.empty()) {
      D::Error("Invalid act in '{0}', empty start time.", set.Name);
      continue;
    }
    switch (CheckActTriggerType(act.RawStartTime)) {
      case ActTriggerType::Time:
        // Time is returned only when Decimal gave a value for this same text, so there is one to
        // read.
        act.StartTime = *Decimal(act.RawStartTime);
        set.ActDataListTime.push_back(actPtr);
        break;
      case ActTriggerType::Point: {
        // "#hit,0.5" gives the point "hit" and the offset 0.5. Without a comma the whole rest is
        // the name and the offset stays 0.
        const std::string rest = act.RawStartTime.substr(1);
        const size_t comma = rest.find(',');
        act.StartPoint = rest.substr(0, comma);
        act.StartPointOffset = 0;
        if (comma != std::string::npos) {
          std::string offset = rest.substr(comma + 1);
          offset = offset.substr(0, offset.find(','));
          if (auto v = Decimal(offset)) {
            act.StartPointOffset = *v;
          } else {
            // The act is still filed, with offset 0.
            D::Error("Invalid act in '{0}', bad point offset: {1}", set.Name, offset);
          }
        }
        // Lets the act read the point's argument as its own start_time property.
        AddExternal(act, set.Name, "start_time", {act.StartPoint, "float"});
        set.ActDataListPoint[act.StartPoint].push_back(actPtr);
        break;
      }
      case ActTriggerType::Event:
        act.StartEvent = act.RawStartTime;
        set.ActDataListEvent[act.StartEvent].push_back(actPtr);
        break;
    }
  }
  auto before = [](const std::shared_ptr<ActData>& a, const std::shared_ptr<ActData>& b) {
    return ActData::Compare(*a, *b) < 0;
  };
  // The stable sort keeps acts that compare equal in asset order. Event lists are not sorted and
  // keep that order throughout.
  std::stable_sort(set.ActDataListTime.begin(), set.ActDataListTime.end(), before);
  for (auto& entry : set.ActDataListPoint) std::stable_sort(entry.second.begin(), entry.second.end(), before);
}

// The value's "#" is tested before the name's "$", so "$name" with the value "#key" is one
// external property, not a family.
void ActMgr::ParseActDataProperties(ActData& act, const std::string& setName) {
  for (const ActPropertyData& p : act.RawProperties) {
    if (p.value.starts_with("#")) {
      const std::string key = p.value.substr(1);
      if (key.empty()) {
        InvalidExternal(setName, p);
        continue;
      }
      AddExternal(act, setName, p.name, {key, p.type});
    } else if (p.name.starts_with("$")) {
      const std::string base = p.name.substr(1);
      if (base.empty()) {
        D::Error("Bad property in '" + setName + "', type=" + act.type + ", property=" + p.name);
        continue;
      }
      for (int i = 1; i <= 5; ++i) {
        // "$name_%i%" becomes name_1 to name_5, each its own key. Without "%i%" all five names are
        // the same.
        const std::string expanded = engine::text::Replace(base, "%i%", std::to_string(i));
        AddExternal(act, setName, expanded, {expanded, p.type});
      }
    } else if (p.value.starts_with("@")) {
      const std::string formula = p.value.substr(1);
      if (formula.empty()) {
        InvalidExternal(setName, p);
        continue;
      }
      // The formula is kept as text and not evaluated here.
      if (!act.DynamicProperties.TryAdd(p.name, {formula, p.type})) Duplicate(setName, act, p.name);
    } else {
      MixedValuePtr v = MixedValue::FromString(p.value, p.type);
      // A value that cannot be read as its type is left out, with no message from here.
      if (!v) continue;
      if (!act.StaticProperties.TryAdd(p.name, std::move(v))) Duplicate(setName, act, p.name);
    }
  }
}

}  // namespace KXW::Act
