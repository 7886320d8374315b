/*
 * Teaches the JSON reader to load act sets, asset filters and skill timelines. Each nested record
 * type has one static field table, and the FieldCodec specialisations lead the reader from an
 * entry to that table, either into a plain value or into a freshly made shared record.
 * RegisterActAssetTypes then names the three top-level asset types, their fields and, for each, a
 * check that throws when a list is too long.
 */
#include "act/ActAssets.h"

#include "act/ActSetData.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/runtime/TypeName.h"

namespace {

using KXW::ActData;
using KXW::ActPropertyData;
using KXW::Act::ActAsset;
using KXW::Act::ExternalArgPair;
using KXW::Act::SkillTimelineItem;

// A nested record read field by field, like an asset's own fields.
template <class T>
struct RecordCodec {
  static const engine::JsonFieldTable<T>& Table();
  // The reference map goes no further than this signature, because the field table's Read takes
  // none. A record read this way therefore can't hand scene references on to its fields.
  static void Read(const engine::prefab::Json& j, T& out, const engine::prefab::ReferenceMap&) {
    if (!j.is_object()) engine::prefab::detail::BadValue("an object", j);
    Table().Read(engine::ReadableTypeName(typeid(T)), j, out);
  }
};

// Records held by shared pointer: a new record for each object.
template <class T>
struct SharedRecordCodec {
  // The record is made before anything is read, so a JSON null goes to the object check in
  // RecordCodec instead of turning into an empty pointer.
  static void Read(const engine::prefab::Json& j, std::shared_ptr<T>& out, const engine::prefab::ReferenceMap& refs) {
    out = std::make_shared<T>();
    RecordCodec<T>::Read(j, *out, refs);
  }
};

}  // namespace

// These specialisations have to stand before the first table or asset type that uses them, since
// specialising a template after its implicit instantiation is an error.
template <>
struct engine::prefab::FieldCodec<ActPropertyData> : RecordCodec<ActPropertyData> {};
template <>
struct engine::prefab::FieldCodec<ActAsset> : RecordCodec<ActAsset> {};
template <>
struct engine::prefab::FieldCodec<ExternalArgPair> : RecordCodec<ExternalArgPair> {};
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<ActData>> : SharedRecordCodec<ActData> {};
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<SkillTimelineItem>> : SharedRecordCodec<SkillTimelineItem> {};
// Null clears the optional, while an empty JSON string gives a present but empty value, so the two
// stay distinct after loading.
template <>
struct engine::prefab::FieldCodec<std::optional<std::string>> {
  static void Read(const Json& j, std::optional<std::string>& out, const ReferenceMap& refs) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    // The string codec writes into an existing string, so the optional must hold one before *out
    // is used.
    out.emplace();
    FieldCodec<std::string>::Read(j, *out, refs);
  }
};

namespace {

template <>
const engine::JsonFieldTable<ActPropertyData>& RecordCodec<ActPropertyData>::Table() {
  // Built once, on first use, and shared by later reads. The keys are the names used in the JSON,
  // so renaming a C++ member must leave its key alone or existing assets stop matching.
  static const auto t = [] {
    engine::JsonFieldTable<ActPropertyData> t;
    t.Add("name", &ActPropertyData::name);
    t.Add("value", &ActPropertyData::value);
    t.Add("type", &ActPropertyData::type);
    return t;
  }();
  return t;
}

template <>
const engine::JsonFieldTable<ActData>& RecordCodec<ActData>::Table() {
  static const auto t = [] {
    engine::JsonFieldTable<ActData> t;
    t.Add("type", &ActData::type);
    t.Add("RawStartTime", &ActData::RawStartTime);
    t.Add("RawProperties", &ActData::RawProperties);
    t.Add("HideZoom", &ActData::HideZoom);
    t.Add("Enable", &ActData::Enable);
    t.Add("StopWhenCancel", &ActData::StopWhenCancel);
    t.Add("CreateWhenCanceled", &ActData::CreateWhenCanceled);
    return t;
  }();
  return t;
}

template <>
const engine::JsonFieldTable<ActAsset>& RecordCodec<ActAsset>::Table() {
  static const auto t = [] {
    engine::JsonFieldTable<ActAsset> t;
    t.Add("path", &ActAsset::path);
    t.Add("excluded", &ActAsset::excluded);
    return t;
  }();
  return t;
}

template <>
const engine::JsonFieldTable<ExternalArgPair>& RecordCodec<ExternalArgPair>::Table() {
  static const auto t = [] {
    engine::JsonFieldTable<ExternalArgPair> t;
    t.Add("name", &ExternalArgPair::name);
    t.Add("value", &ExternalArgPair::value);
    return t;
  }();
  return t;
}

template <>
const engine::JsonFieldTable<SkillTimelineItem>& RecordCodec<SkillTimelineItem>::Table() {
  static const auto t = [] {
    engine::JsonFieldTable<SkillTimelineItem> t;
    t.Add("tags", &SkillTimelineItem::tags);
    t.Add("actSetData", &SkillTimelineItem::actSetData);
    t.Add("time", &SkillTimelineItem::time);
    t.Add("enable", &SkillTimelineItem::enable);
    t.Add("active", &SkillTimelineItem::active);
    t.Add("externalArgsActive", &SkillTimelineItem::externalArgsActive);
    t.Add("externalArgs", &SkillTimelineItem::externalArgs);
    return t;
  }();
  return t;
}

// The limit itself is allowed: with max 1000, a count of 1000 passes and 1001 throws "more than
// 1000 properties in an act". max must not be negative, as the cast would turn it into a huge
// bound.
void Limit(size_t count, int max, const char* what) {
  if (count > static_cast<size_t>(max))
    throw engine::prefab::DescriptionError(std::string("more than ") + std::to_string(max) + " " + what);
}

}  // namespace

namespace KXW::Act {

void RegisterActAssetTypes() {
  engine::SettingsAssetType<ActSetData>(ActSetData::kTypeName,
                                        [](const ActSetData& s) {
                                          // Counted before the loop, so an oversized list is
                                          // refused without being walked.
                                          Limit(s.AllActData.size(), kMaxActsPerSet, "acts");
                                          for (const auto& a : s.AllActData)
                                            Limit(a->RawProperties.size(), kMaxPropertiesPerAct, "properties in an act");
                                        })
      .Field("Name", &ActSetData::Name)
      .Field("SCType", &ActSetData::SCType)
      .Field("AllActData", &ActSetData::AllActData)
      .Field("Description", &ActSetData::Description);
  engine::SettingsAssetType<ActAssetFilter>(ActAssetFilter::kTypeName,
                                            [](const ActAssetFilter& f) { Limit(f.assets.size(), kMaxEntries, "entries"); })
      .Field("assets", &ActAssetFilter::assets);
  engine::SettingsAssetType<SkillTimeline>(SkillTimeline::kTypeName,
                                           [](const SkillTimeline& t) { Limit(t.actSets.size(), kMaxEntries, "items"); })
      .Field("skillName", &SkillTimeline::skillName)
      .Field("id", &SkillTimeline::id)
      .Field("actSets", &SkillTimeline::actSets);
}

}  // namespace KXW::Act
