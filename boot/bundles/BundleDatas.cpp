/*
 * Converts the bundle catalogue between its compressed byte form and typed records: one map of
 * bundles and one of asset paths. Reading unzips the bytes, parses them into a document of generic
 * objects and lets a type binder build the records, while a single text budget limits what is
 * copied out. Entries with names unfit for file paths are removed at the end. Writing builds the
 * same kind of document from the records and zips it. Failures while reading that derive from
 * std::exception reach the caller as CatalogueError.
 */
#include "boot/bundles/BundleDatas.h"

#include <algorithm>

#include "boot/bundles/Helper.h"
#include "engine/nrbf/GenericDictionary.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/TypeBinder.h"
#include "engine/nrbf/Writer.h"
#include "engine/runtime/Log.h"
#include "net/transport/ZLib.h"

namespace AB {

namespace nrbf = engine::nrbf;

namespace {

// These names are stored in the stream and also choose the reader for an object, so a changed name
// no longer matches catalogues already written.
constexpr const char* kBundleDatas = "AB.BundleDatas";
constexpr const char* kBundleData = "AB.BundleData";
constexpr const char* kBundleName = "AB.BundleName";

// ---- reading ----

// Shared strings and objects let a small stream name one long text, or one
// whole entry, many times over. Every text copied out of the document counts
// against one budget that grows with the stream, so such a catalogue is
// refused instead of exhausting memory.
class TextBudget {
 public:
  // The limit is 1 MiB plus 64 bytes for every stream byte, capped at 256 MiB. A stream of 10,000
  // bytes may give 640,000 + 1,048,576 = 1,688,576 bytes of text; from 4,177,920 stream bytes on,
  // the cap applies.
  explicit TextBudget(size_t streamBytes)
      : left_(std::min(kMaxTextBytes, streamBytes * kTextPerStreamByte + kTextAllowance)) {}

  std::string Copy(const std::string& s) {
    // The string object is charged as well, so a long list of empty texts is not free. Comparing
    // before subtracting keeps the unsigned remainder from wrapping round.
    const size_t cost = s.size() + sizeof(std::string);
    if (cost > left_) throw CatalogueError("catalogue: its texts, every shared use counted, exceed what its size allows");
    left_ -= cost;
    return s;
  }

 private:
  static constexpr size_t kMaxTextBytes = size_t{256} << 20;
  static constexpr size_t kTextPerStreamByte = 64;
  static constexpr size_t kTextAllowance = size_t{1} << 20;
  size_t left_;
};

// Null when the class has no such member, which lets the readers treat an absent member like a
// stored null.
const nrbf::Value* MemberValue(const nrbf::ClassObject& c, std::string_view name) {
  const nrbf::Member* m = c.Find(name);
  return m ? &m->value : nullptr;
}

// An absent or null text becomes an empty string and costs nothing from the budget.
std::string TextOf(const nrbf::ClassObject& c, std::string_view name, TextBudget& budget) {
  const nrbf::Value* v = MemberValue(c, name);
  const std::string* s = v ? v->AsStringOrNull() : nullptr;
  return s ? budget.Copy(*s) : std::string();
}

bool BoolOf(const nrbf::ClassObject& c, std::string_view name) {
  const nrbf::Value* v = MemberValue(c, name);
  return v && !v->IsNull() && v->AsBool();
}

BundleData ReadBundleData(const nrbf::ClassObject& c, TextBudget& budget) {
  BundleData d;
  d.bundleHash = TextOf(c, "bundleHash", budget);
  d.bundleInPack = BoolOf(c, "bundleInPack");
  d.bundleName = TextOf(c, "bundleName", budget);
  // A null list leaves the optional unset, which is not the same as an empty list. WriteBundleData
  // keeps that difference.
  if (const nrbf::Value* deps = MemberValue(c, "bundleDependencies"); deps && !deps->IsNull()) {
    const nrbf::ArrayObject& names = deps->AsArray();
    d.bundleDependencies.emplace().reserve(names.elements.size());
    for (const nrbf::Value& name : names.elements) d.bundleDependencies->push_back(budget.Copy(name.AsString()));
  }
  if (const nrbf::Value* size = MemberValue(c, "bundleSize"); size && !size->IsNull()) d.bundleSize = size->AsInt64();
  // Sizes are summed and scaled for the download: bounded, no sum of a whole catalogue's overflows.
  if (d.bundleSize > BundleData::kMaxBundleSize || d.bundleSize < -BundleData::kMaxBundleSize)
    throw CatalogueError("catalogue: bundle " + d.bundleName + " has the size " + std::to_string(d.bundleSize) +
                         ", beyond 64 GiB");
  return d;
}

BundleName ReadBundleName(const nrbf::ClassObject& c, TextBudget& budget) {
  BundleName n;
  n.atlasSprite = BoolOf(c, "atlasSprite");
  n.bundleName = TextOf(c, "bundleName", budget);
  n.atlasName = TextOf(c, "atlasName", budget);
  n.spriteName = TextOf(c, "spriteName", budget);
  return n;
}

// Fills one map of the catalogue. An absent or null member leaves it empty, and the binder picks
// the reader for V, so both maps share this code.
template <class V>
void ReadMap(const nrbf::ClassObject& root, std::string_view member, const nrbf::TypeBinder& binder,
             TextBudget& budget, engine::Dictionary<std::string, V>& into) {
  const nrbf::Value* v = MemberValue(root, member);
  if (!v || v->IsNull()) return;
  for (const auto& [key, value] : nrbf::ReadDictionary(v->AsClass())) {
    // Keys are charged to the budget like other texts. A repeated key refuses the whole catalogue,
    // as there is no rule for which of the two entries should win.
    if (!into.TryAdd(budget.Copy(key.AsString()), binder.Read<V>(value)))
      throw CatalogueError("catalogue: " + std::string(member) + " holds the key \"" + key.AsString() + "\" twice");
  }
}

// The bound readers keep a reference to the budget, so the binder must not outlive it. Deserialize
// uses it as a temporary while the budget is still in scope.
nrbf::TypeBinder Binder(TextBudget& budget) {
  nrbf::TypeBinder b;
  b.Bind<BundleDatas>(kBundleDatas, [&budget](const nrbf::ClassObject& c, const nrbf::TypeBinder& binder) {
    BundleDatas d;
    ReadMap(c, "Datas", binder, budget, d.Datas);
    ReadMap(c, "Names", binder, budget, d.Names);
    return d;
  });
  b.Bind<BundleData>(kBundleData,
                     [&budget](const nrbf::ClassObject& c, const nrbf::TypeBinder&) { return ReadBundleData(c, budget); });
  b.Bind<BundleName>(kBundleName,
                     [&budget](const nrbf::ClassObject& c, const nrbf::TypeBinder&) { return ReadBundleName(c, budget); });
  return b;
}

// Drops what could steer a file path: bundle names are file names, asset and
// atlas paths relative paths inside the content.
void DropUnsafeEntries(BundleDatas& d) {
  // Keys are collected first and removed after the loop, because removing from the map while
  // walking it would disturb the walk.
  std::vector<std::string> bad;
  for (auto& [key, data] : d.Datas) {
    if (!Helper::IsSafeBundleName(key) || !Helper::IsSafeBundleName(data.bundleName)) {
      engine::Log::Error("catalogue: bundle entry \"" + key + "\" (" + data.bundleName + ") is not a plain file name; dropped");
      bad.push_back(key);
      continue;
    }
    if (!data.bundleDependencies) continue;
    std::vector<std::string>& deps = *data.bundleDependencies;
    const std::string& owner = key;
    // A bad dependency costs the bundle that one name; the bundle itself and its other
    // dependencies stay.
    std::erase_if(deps, [&](const std::string& dep) {
      if (Helper::IsSafeBundleName(dep)) return false;
      engine::Log::Error("catalogue: dependency \"" + dep + "\" of " + owner + " is not a plain file name; dropped");
      return true;
    });
  }
  for (const std::string& key : bad) d.Datas.Remove(key);
  // The list is used again for the second map. Without clearing it, bundle keys from the first
  // pass would be removed from Names as well.
  bad.clear();
  for (const auto& [path, name] : d.Names) {
    // An empty atlas name is accepted, since it names no path.
    bool ok = Helper::IsSafeAssetPath(path) && Helper::IsSafeBundleName(name.bundleName) &&
              (name.atlasName.empty() || Helper::IsSafeAssetPath(name.atlasName));
    if (!ok) {
      engine::Log::Error("catalogue: asset entry \"" + path + "\" names an unsafe bundle or atlas path; dropped");
      bad.push_back(path);
    }
  }
  for (const std::string& key : bad) d.Names.Remove(key);
}

// ---- writing ----

nrbf::Value TextOrNull(const std::string& s) { return s.empty() ? nrbf::Value() : nrbf::Value(s); }

// Hash and name are written as strings even when empty, whereas WriteBundleName turns empty texts
// into null. ReadBundleData and ReadBundleName give an empty string for both forms.
nrbf::Value WriteBundleData(nrbf::Document& doc, const BundleData& d) {
  nrbf::ClassObject* c = doc.NewClass(kBundleData, BundleDatas::kLibrary);
  c->Add("bundleHash", nrbf::MemberType::String(), d.bundleHash);
  c->Add("bundleInPack", d.bundleInPack);
  c->Add("bundleName", nrbf::MemberType::String(), d.bundleName);
  nrbf::Value deps;
  // Without a list the value stays null, yet the member is still declared as a string array.
  if (d.bundleDependencies) deps = doc.NewStringArray(*d.bundleDependencies);
  c->Add("bundleDependencies", nrbf::MemberType::StringArray(), deps);
  c->Add("bundleSize", d.bundleSize);
  return c;
}

nrbf::Value WriteBundleName(nrbf::Document& doc, const BundleName& n) {
  nrbf::ClassObject* c = doc.NewClass(kBundleName, BundleDatas::kLibrary);
  c->Add("atlasSprite", n.atlasSprite);
  c->Add("bundleName", nrbf::MemberType::String(), TextOrNull(n.bundleName));
  c->Add("atlasName", nrbf::MemberType::String(), TextOrNull(n.atlasName));
  c->Add("spriteName", nrbf::MemberType::String(), TextOrNull(n.spriteName));
  return c;
}

// Turns a map into a stored dictionary in the map's own order; the given function builds the
// object for each value.
template <class V, class F>
nrbf::ClassObject* WriteMap(nrbf::Document& doc, const engine::Dictionary<std::string, V>& map, const char* valueClass,
                            nrbf::ClassObject* comparer, F write) {
  std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
  pairs.reserve(map.Count());
  for (const auto& [key, value] : map) pairs.emplace_back(key, write(doc, value));
  return nrbf::NewDictionary(doc, nrbf::MemberType::String(), nrbf::MemberType::ClassType(valueClass, BundleDatas::kLibrary),
                             std::move(pairs), comparer);
}

}  // namespace

BundleDatas BundleDatas::Deserialize(std::span<const uint8_t> bytes) {
  BundleDatas d;
  try {
    Net::Bytes stream = Crypto::ZLib::UnZip(bytes.data(), bytes.size());
    nrbf::Document doc = nrbf::Read(stream);
    // The budget is measured on the unzipped stream, not on the compressed input.
    TextBudget budget(stream.size());
    d = Binder(budget).Read<BundleDatas>(doc.Root());
  } catch (const CatalogueError&) {
    // Passed on unchanged, so its text does not get the "catalogue: " prefix a second time. This
    // handler has to stand before the general one, which would otherwise take it.
    throw;
  } catch (const std::exception& e) {
    throw CatalogueError(std::string("catalogue: ") + e.what());
  }
  // Unsafe names do not fail the load: their entries are logged and dropped, and the rest of the
  // catalogue remains usable.
  DropUnsafeEntries(d);
  return d;
}

std::vector<uint8_t> BundleDatas::Serialize(const BundleDatas& record) {
  nrbf::Document doc;
  nrbf::ClassObject* root = doc.NewClass(kBundleDatas, kLibrary);
  // One default comparer, as both maps share the key type's.
  nrbf::ClassObject* comparer = nrbf::NewDefaultComparer(doc, nrbf::MemberType::String());
  nrbf::ClassObject* datas = WriteMap(doc, record.Datas, kBundleData, comparer, WriteBundleData);
  nrbf::ClassObject* names = WriteMap(doc, record.Names, kBundleName, comparer, WriteBundleName);
  // The member type is taken from the dictionary object just built, so the declared type and the
  // stored object cannot drift apart.
  root->Add("Datas", nrbf::MemberType::ClassType(datas->typeName), datas);
  root->Add("Names", nrbf::MemberType::ClassType(names->typeName), names);
  // The objects were made through doc and are handed on as plain pointers, so doc stays in scope
  // until the stream is written.
  std::vector<uint8_t> stream = nrbf::Write(root);
  return Crypto::ZLib::Zip(stream, 0, -1);
}

}  // namespace AB
