/*
 * Describes troop formations and model paths as settings assets and answers lookups on them by
 * unit index. The two codecs translate the nested layout types to and from JSON, and the
 * RegisterAssetType methods bind the asset fields by name. TroopsData lookups choose one layout
 * from the fire and rally flags through Layout, then check the index against that layout's own
 * list, so lists of different lengths are tolerated.
 */
#include "troops/TroopsAssets.h"

#include "engine/assets/JsonDataAsset.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Log.h"

// C++ requires this specialization to be declared before anything instantiates the codec for
// ByteArr, so it stands above the registration code.
template <>
struct engine::prefab::FieldCodec<ByteArr> {
  static void Read(const Json& j, ByteArr& out, const ReferenceMap& refs) {
    if (!j.is_object()) detail::BadValue("an object", j);
    for (const auto& [k, v] : j.items()) {
      // An unknown key is an error, so a misspelt one is not silently lost; a missing key leaves
      // the field as it was.
      if (k != "bytes") throw DescriptionError("a ByteArr has no field " + k);
      FieldCodec<std::vector<uint8_t>>::Read(v, out.bytes, refs);
    }
  }
  static Json Write(const ByteArr& v, const ReferenceMap& refs) {
    return Json{{"bytes", FieldCodec<std::vector<uint8_t>>::Write(v.bytes, refs)}};
  }
};

template <>
struct engine::prefab::FieldCodec<TroopData> {
  static void Read(const Json& j, TroopData& out, const ReferenceMap& refs) {
    if (!j.is_object()) detail::BadValue("an object", j);
    // Follows the same rule as ByteArr: unknown keys throw, absent ones keep their value in out.
    for (const auto& [k, v] : j.items()) {
      if (k == "Pos") FieldCodec<std::vector<Vector2>>::Read(v, out.Pos, refs);
      else if (k == "CoverDelay") FieldCodec<std::vector<Vector2>>::Read(v, out.CoverDelay, refs);
      else if (k == "Delay") FieldCodec<std::vector<float>>::Read(v, out.Delay, refs);
      else if (k == "Cover") FieldCodec<std::vector<ByteArr>>::Read(v, out.Cover, refs);
      else if (k == "showLevel") FieldCodec<std::vector<uint8_t>>::Read(v, out.showLevel, refs);
      else throw DescriptionError("a TroopData has no field " + k);
    }
  }
  static Json Write(const TroopData& v, const ReferenceMap& refs) {
    // The keys must match those Read accepts, or written data could not be read back.
    return Json{{"Pos", FieldCodec<std::vector<Vector2>>::Write(v.Pos, refs)},
                {"CoverDelay", FieldCodec<std::vector<Vector2>>::Write(v.CoverDelay, refs)},
                {"Delay", FieldCodec<std::vector<float>>::Write(v.Delay, refs)},
                {"Cover", FieldCodec<std::vector<ByteArr>>::Write(v.Cover, refs)},
                {"showLevel", FieldCodec<std::vector<uint8_t>>::Write(v.showLevel, refs)}};
  }
};

namespace {

template <class T>
bool Has(const std::vector<T>& v, int index) {
  // The sign is tested before the cast, since -1 as size_t would be a huge number.
  return index >= 0 && static_cast<size_t>(index) < v.size();
}

}  // namespace

void TroopsData::RegisterAssetType() {
  engine::SettingsAssetType<TroopsData>(kTypeName,
                                        [](const TroopsData& d) {
                                          // Layout takes a remainder by the number of layouts, so
                                          // an empty list would divide by zero.
                                          if (d.Troops.empty())
                                            throw engine::prefab::DescriptionError("a TroopsData has no layouts");
                                          if (d.centerPos.size() < 2)
                                            throw engine::prefab::DescriptionError(
                                                "a TroopsData has fewer than two centerPos");
                                        })
      .Field("posMC", &TroopsData::posMC)
      .Field("Troops", &TroopsData::Troops)
      .Field("centerPos", &TroopsData::centerPos);
}

const TroopData& TroopsData::Layout(bool isFire, bool isRally) const {
  // Rally adds 2 and fire adds 1, giving 0 to 3. The remainder lets shorter lists serve: with two
  // layouts, rally and fire together give 3 and use layout 1, the plain fire one.
  const size_t k = (isRally ? 2u : 0u) + (isFire ? 1u : 0u);
  return Troops[k % Troops.size()];
}

engine::Vector2 TroopsData::GetPos(int index, bool isFire, bool isMc, bool isRally) const {
  // These positions come from one shared list, so the fire and rally flags play no part.
  if (isMc) return Has(posMC, index) ? posMC[static_cast<size_t>(index)] : engine::Vector2();
  const auto& pos = Layout(isFire, isRally).Pos;
  return Has(pos, index) ? pos[static_cast<size_t>(index)] : engine::Vector2();
}

uint8_t TroopsData::GetShowLevel(int index, bool isFire, bool isMc, bool isRally) const {
  if (isMc) return static_cast<uint8_t>(TroopsDetailLevel::All);
  const auto& levels = Layout(isFire, isRally).showLevel;
  if (Has(levels, index)) return levels[static_cast<size_t>(index)];
  std::string m = "index===";
  m += std::to_string(index);
  m += "    allIndex===";
  m += std::to_string(levels.size());
  engine::Log::Error(m);
  // An index without an entry is logged and falls back to the MD level.
  return static_cast<uint8_t>(TroopsDetailLevel::MD);
}

// Returns a pointer into the asset's own data, valid only while the asset and its Cover list stay
// unchanged; null means no entry for the index.
const std::vector<uint8_t>* TroopsData::GetCover(int index, bool isFire, bool isRally) const {
  const auto& cover = Layout(isFire, isRally).Cover;
  return Has(cover, index) ? &cover[static_cast<size_t>(index)].bytes : nullptr;
}

engine::Vector2 TroopsData::GetCoverDelay(int index, bool isFire, bool isRally) const {
  const auto& delays = Layout(isFire, isRally).CoverDelay;
  if (Has(delays, index)) return delays[static_cast<size_t>(index)];
  std::string m = "GetCoverDelay  index===";
  m += std::to_string(index);
  m += "    allIndex===";
  m += std::to_string(delays.size());
  engine::Log::Error(m);
  return {};
}

float TroopsData::GetDelay(int index, bool isFire, bool isRally) const {
  const auto& delays = Layout(isFire, isRally).Delay;
  // A missing delay counts as 0 without a log entry, unlike GetCoverDelay.
  return Has(delays, index) ? delays[static_cast<size_t>(index)] : 0.0f;
}

void ModelArray::RegisterAssetType() {
  engine::SettingsAssetType<ModelArray>{kTypeName}.Field("object_array", &ModelArray::object_array);
}

// An empty string means no template for the id; Troops checks for it before replacing a model.
std::string ModelArray::getSceneObject(int id) const {
  return Has(object_array, id) ? object_array[static_cast<size_t>(id)] : std::string();
}
