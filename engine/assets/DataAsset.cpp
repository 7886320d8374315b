/*
 * Keeps one table of decoders by type name and runs the matching one over an entry's bytes.
 * Register fills the table, and Decode looks a kind up there, then names the decoded object and
 * wakes it.
 */
#include "engine/assets/DataAsset.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/Errors.h"

namespace engine {
namespace {

// The table is built at the first call, so static initialisers in other files can register kinds
// whatever order they run in.
std::vector<std::pair<std::string, DataAssetKinds::Decoder>>& Kinds() {
  static std::vector<std::pair<std::string, DataAssetKinds::Decoder>> kinds;
  return kinds;
}

// The result points into the vector, so adding a kind may invalidate it; use it before the next
// registration.
const DataAssetKinds::Decoder* Find(std::string_view typeName) {
  for (const auto& [name, decoder] : Kinds())
    if (name == typeName) return &decoder;
  return nullptr;
}

}  // namespace

void DataAssetKinds::Register(const std::string& typeName, Decoder decoder) {
  for (auto& [name, d] : Kinds()) {
    if (name == typeName) {
      // Replacing in place keeps the kind's position in the listing and adds no second entry.
      d = std::move(decoder);
      return;
    }
  }
  Kinds().emplace_back(typeName, std::move(decoder));
}

bool DataAssetKinds::Has(std::string_view typeName) { return Find(typeName) != nullptr; }

std::vector<std::string> DataAssetKinds::TypeNames() {
  std::vector<std::string> out;
  for (const auto& kind : Kinds()) out.push_back(kind.first);
  return out;
}

std::shared_ptr<Object> DataAssetKinds::Decode(std::string_view typeName, const std::string& name,
                                               std::span<const uint8_t> bytes) {
  const Decoder* decoder = Find(typeName);
  if (!decoder) throw ArgumentError("no data-asset kind " + std::string(typeName));
  std::shared_ptr<Object> out = (*decoder)(bytes);
  if (!out) throw ArgumentError("the " + std::string(typeName) + " decoder gave nothing");
  out->SetName(name);
  // The name is set first so that the wake hook can read it. Objects of other classes are returned
  // without a wake call.
  if (auto* data = dynamic_cast<DataAsset*>(out.get())) data->Awake();
  return out;
}

}  // namespace engine
