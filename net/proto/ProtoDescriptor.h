#pragma once
// Message, enum and field descriptors built from protocol texts at run time,
// and the fixed tables that map type words to field types and field types to
// wire types. Descriptors live for the process; fields point at other
// descriptors without owning them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Google::Protobuf {

enum class FieldType : int {
  FT_Unknown = 0,  // a user type not resolved yet
  FT_Double = 1,
  FT_Float = 2,
  FT_Int64 = 3,
  FT_Uint64 = 4,
  FT_Int32 = 5,
  FT_FixeD64 = 6,
  FT_Fixed32 = 7,
  FT_Bool = 8,
  FT_String = 9,
  FT_Group = 10,
  FT_Message = 11,
  FT_Bytes = 12,
  FT_Uint32 = 13,
  FT_Enum = 14,
  FT_Sfixed32 = 15,
  FT_Sfixed64 = 16,
  FT_Sint32 = 17,
  FT_Sint64 = 18,
  FT_Int32ToF = 19,  // int32 on the wire, value / 1000 in the scripts
};
inline constexpr int kFieldTypeCount = 20;

enum class LabelType : int { LT_Single = 0, LT_Optional = 1, LT_Required = 2, LT_Repeated = 3, LT_Map = 4 };

enum WireType : uint32_t { WT_Varint = 0, WT_Fixed64 = 1, WT_LengthDelimited = 2, WT_StartGroup = 3, WT_Fixed32 = 5 };

const char* FieldTypeName(FieldType t);
const char* LabelTypeName(LabelType t);

class ProtoMessage;
class ProtoEnum;

class ProtoStructBase {
 public:
  enum class Kind { Message, Enum };
  ProtoStructBase(Kind kind, std::string name) : Name(std::move(name)), mKind(kind) {}
  virtual ~ProtoStructBase() = default;
  virtual std::string ToString() const = 0;

  bool IsMessage() const { return mKind == Kind::Message; }
  bool IsEnum() const { return mKind == Kind::Enum; }
  ProtoMessage* AsMessage();
  const ProtoMessage* AsMessage() const;
  const ProtoEnum* AsEnum() const;

  std::string Name;
  std::vector<std::string> NamespaceList;  // never filled by the parser

 private:
  Kind mKind;
};

// How the codec reads and writes a field: its label and type folded into
// one choice, made when the field's tag is built.
enum class FieldShape : uint8_t {
  Single,  // one value under the field's name
  List,    // repeated length-delimited: one element per occurrence
  Packed,  // repeated scalar: packed runs
  Map,
};

class ProtoField {
 public:
  std::string ToString() const;

  // What the decoder reads for every field it meets comes first, in one
  // cache line.
  Google::Protobuf::LabelType LabelType = Google::Protobuf::LabelType::LT_Single;
  Google::Protobuf::FieldType FieldType = Google::Protobuf::FieldType::FT_Unknown;
  FieldShape Shape = FieldShape::Single;
  // Position in BindMsg's FieldMap; the codec keeps per-field state by it.
  int32_t Index = -1;
  // The codec's number for Name (see ProtoDescriptor::KeyIndex).
  int32_t KeyIndex = 0;
  ProtoStructBase* UserDefined = nullptr;

  std::string Name;
  int32_t ID = 0;
  ProtoMessage* BindMsg = nullptr;
  uint32_t Tag = 0;

  // A map field's entry message, known when the field is declared.
  ProtoMessage* MapEntry = nullptr;
};

// Tag to field, in insertion order: the codec writes fields and fills
// defaults in this order. Lookup by tag is a direct index for small tags.
class ProtoFieldMap {
 public:
  const ProtoField* Find(uint32_t tag) const {
    if (tag < mDense.size()) return mDense[tag];
    if (mSparse.empty()) return nullptr;
    auto it = mSparse.find(tag);
    return it == mSparse.end() ? nullptr : mOrdered[static_cast<size_t>(it->second - 1)];
  }
  // The fields of the small tags, by tag (null for none); Find covers the rest.
  std::span<const ProtoField* const> Dense() const { return mDense; }
  bool Contains(uint32_t tag) const { return Find(tag) != nullptr; }
  // False, changing nothing, when the tag is taken.
  bool Add(uint32_t tag, ProtoField* field);
  std::span<ProtoField* const> Ordered() const { return mOrdered; }
  size_t size() const { return mOrdered.size(); }
  bool empty() const { return mOrdered.empty(); }

 private:
  static constexpr uint32_t kDenseLimit = 2048;
  std::vector<ProtoField*> mOrdered;
  std::vector<const ProtoField*> mDense;  // by tag, null for none
  std::unordered_map<uint32_t, int32_t> mSparse;
};

class ProtoMessage final : public ProtoStructBase {
 public:
  static constexpr uint32_t kUnassignedID = 999;
  explicit ProtoMessage(std::string name);
  std::string ToString() const override;

  // A field declared in this message; it joins FieldMap when its tag is built.
  ProtoField* NewField();
  const ProtoField* FieldByNumber(int32_t number) const;

  uint32_t ID = kUnassignedID;
  ProtoFieldMap FieldMap;
  std::map<std::string, ProtoEnum*> InnerEnum;
  // "Coord" and "BuildingVirtualPosition": scaled fields and an extra "y".
  bool IsPosition = false;

 private:
  std::vector<std::unique_ptr<ProtoField>> mDeclared;
};

class ProtoEnum final : public ProtoStructBase {
 public:
  explicit ProtoEnum(std::string name) : ProtoStructBase(Kind::Enum, std::move(name)) {}
  std::string ToString() const override;

  std::map<uint32_t, std::string> EnumElementMap;
};

// Registered name -> descriptor, in registration order. The table does not
// own its descriptors: every descriptor the parser makes, registered or not,
// is kept for the process so that fields queued for it stay valid.
class ProtoNameTable {
 public:
  ProtoStructBase* Find(std::string_view name) const {
    auto it = mByName.find(std::string(name));
    return it == mByName.end() ? nullptr : it->second;
  }
  // False, changing nothing, when the name is taken.
  bool Register(ProtoStructBase* d) {
    if (!mByName.emplace(d->Name, d).second) return false;
    mOrdered.push_back(d);
    return true;
  }
  std::span<ProtoStructBase* const> Ordered() const { return mOrdered; }
  size_t size() const { return mOrdered.size(); }
  // Forgets every name registered after the first n.
  void Truncate(size_t n) {
    while (mOrdered.size() > n) {
      mByName.erase(mOrdered.back()->Name);
      mOrdered.pop_back();
    }
  }
  void Clear() {
    mOrdered.clear();
    mByName.clear();
  }

 private:
  std::vector<ProtoStructBase*> mOrdered;
  std::unordered_map<std::string, ProtoStructBase*> mByName;
};

class ProtoDescriptor {
 public:
  static std::string GetMapMessageName(std::string_view keyType, std::string_view valueType);
  static bool IsLengthDelimited(FieldType t);
  static FieldShape ShapeOf(LabelType label, FieldType type);
  // Asserts (through D) that the type has a wire type; FT_Unknown has none.
  static uint32_t GetWireType(FieldType t);
  static bool TryParseFieldType(std::string_view word, FieldType& out);
  static std::optional<uint32_t> FieldWire(FieldType t);

  // The position messages, whose fields carry scaled numbers.
  static constexpr std::string_view kBuildingVirtualPosition = "BuildingVirtualPosition";
  static constexpr std::string_view kCoord = "Coord";
  static constexpr const char* kPositionExtraField = "y";
  static bool IsPositionMessage(std::string_view name) { return name == kCoord || name == kBuildingVirtualPosition; }

  // A number from 1 for every distinct table key the codec uses (field
  // names, "_mt", "y"), stable for the process: each Lua state keeps the
  // key strings in an array by this number and pushes them without hashing.
  static int32_t KeyIndex(const std::string& key);
  static const std::string& KeyName(int32_t index);
};

// A descriptor's text as the diagnostic dumps list it.
std::string IndentByLevel(int level);
template <class Range, class TextOf>
std::string ListCollection(const Range& items, int level, TextOf textOf) {
  std::string out, indent = IndentByLevel(level);
  for (const auto& item : items) out += indent + textOf(item) + ",\n";
  return out;
}

}  // namespace Google::Protobuf
