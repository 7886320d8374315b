/*
 * Implements the descriptors and the fixed tables behind them: names, labels, wire types and type
 * words. A field is created by its message, which owns it, and becomes findable only once it is
 * added to the message's field map under its tag. How the codec treats a field follows from its
 * label and wire type. A process-wide table also numbers the codec's key strings; it is filled on
 * demand and never shrinks.
 */
#include "net/proto/ProtoDescriptor.h"

#include <array>

#include "core/log/D.h"

namespace Google::Protobuf {

namespace {

// Indexed by the enum's number, so the order must follow FieldType.
constexpr std::array<const char*, kFieldTypeCount> kFieldTypeNames = {
    "FT_Unknown", "FT_Double", "FT_Float",  "FT_Int64",   "FT_Uint64",   "FT_Int32",    "FT_FixeD64",
    "FT_Fixed32", "FT_Bool",   "FT_String", "FT_Group",   "FT_Message",  "FT_Bytes",    "FT_Uint32",
    "FT_Enum",    "FT_Sfixed32", "FT_Sfixed64", "FT_Sint32", "FT_Sint64", "FT_Int32ToF",
};

constexpr std::array<const char*, 5> kLabelNames = {"LT_Single", "LT_Optional", "LT_Required", "LT_Repeated",
                                                    "LT_Map"};

// Field type -> wire type; -1 for FT_Unknown, which has none.
constexpr std::array<int, kFieldTypeCount> kFieldWire = {
    -1,                // FT_Unknown
    WT_Fixed64,        // FT_Double
    WT_Fixed32,        // FT_Float
    WT_Varint,         // FT_Int64
    WT_Varint,         // FT_Uint64
    WT_Varint,         // FT_Int32
    WT_Fixed64,        // FT_FixeD64
    WT_Fixed32,        // FT_Fixed32
    WT_Varint,         // FT_Bool
    WT_LengthDelimited,  // FT_String
    WT_StartGroup,     // FT_Group
    WT_LengthDelimited,  // FT_Message
    WT_LengthDelimited,  // FT_Bytes
    WT_Varint,         // FT_Uint32
    WT_Varint,         // FT_Enum
    WT_Fixed32,        // FT_Sfixed32
    WT_Fixed64,        // FT_Sfixed64
    WT_Varint,         // FT_Sint32
    WT_Varint,         // FT_Sint64
    WT_Varint,         // FT_Int32ToF
};

struct TypeWord {
  std::string_view word;
  FieldType type;
};
// Holds no word for FT_Message, FT_Enum or FT_Int32ToF: the names of messages and enums fail the
// lookup and come out as FT_Unknown.
constexpr std::array<TypeWord, 16> kTypeWords = {{
    {"double", FieldType::FT_Double},     {"float", FieldType::FT_Float},       {"int64", FieldType::FT_Int64},
    {"uint64", FieldType::FT_Uint64},     {"int32", FieldType::FT_Int32},       {"fixed64", FieldType::FT_FixeD64},
    {"fixed32", FieldType::FT_Fixed32},   {"bool", FieldType::FT_Bool},         {"string", FieldType::FT_String},
    {"group", FieldType::FT_Group},       {"bytes", FieldType::FT_Bytes},       {"uint32", FieldType::FT_Uint32},
    {"sfixed32", FieldType::FT_Sfixed32}, {"sfixed64", FieldType::FT_Sfixed64}, {"sint32", FieldType::FT_Sint32},
    {"sint64", FieldType::FT_Sint64},
}};

}  // namespace

const char* FieldTypeName(FieldType t) {
  // A negative value turns into a huge index and falls back like one past the end.
  auto i = static_cast<size_t>(t);
  return i < kFieldTypeNames.size() ? kFieldTypeNames[i] : "FT_Unknown";
}

const char* LabelTypeName(LabelType t) {
  auto i = static_cast<size_t>(t);
  return i < kLabelNames.size() ? kLabelNames[i] : "LT_Single";
}

ProtoMessage* ProtoStructBase::AsMessage() { return IsMessage() ? static_cast<ProtoMessage*>(this) : nullptr; }
const ProtoMessage* ProtoStructBase::AsMessage() const {
  return IsMessage() ? static_cast<const ProtoMessage*>(this) : nullptr;
}
const ProtoEnum* ProtoStructBase::AsEnum() const { return IsEnum() ? static_cast<const ProtoEnum*>(this) : nullptr; }

bool ProtoFieldMap::Add(uint32_t tag, ProtoField* field) {
  if (Contains(tag)) return false;
  mOrdered.push_back(field);
  // Position counted from 1, taken after the push; Find subtracts the 1 again.
  auto pos = static_cast<int32_t>(mOrdered.size());
  // The array never grows past 2048 slots, so a tag kept in the hash map can't land inside it when
  // Find tries the array first. With protobuf's tag layout, number << 3 | wire type, field numbers
  // up to 255 fall in the array: 255 * 8 + 7 = 2047.
  if (tag < kDenseLimit) {
    if (tag >= mDense.size()) mDense.resize(tag + 1, nullptr);
    mDense[tag] = field;
  } else {
    mSparse.emplace(tag, pos);
  }
  return true;
}

// IsPosition reads the member Name, which the base has already set; the parameter has been moved
// from by then.
ProtoMessage::ProtoMessage(std::string name)
    : ProtoStructBase(Kind::Message, std::move(name)), IsPosition(ProtoDescriptor::IsPositionMessage(Name)) {}

ProtoField* ProtoMessage::NewField() {
  // Held by pointer, so the returned field stays put when the list grows.
  mDeclared.push_back(std::make_unique<ProtoField>());
  ProtoField* f = mDeclared.back().get();
  f->BindMsg = this;
  return f;
}

// Scans by field number, not tag, and sees only fields already added to FieldMap.
const ProtoField* ProtoMessage::FieldByNumber(int32_t number) const {
  for (const ProtoField* f : FieldMap.Ordered())
    if (f->ID == number) return f;
  return nullptr;
}

std::string IndentByLevel(int level) {
  std::string out;
  for (int i = 0; i < level; ++i) out += "    ";
  return out;
}

std::string ProtoField::ToString() const {
  return "[Tag=" + std::to_string(Tag) + ", Name=" + Name + ", ID=" + std::to_string(ID) +
         ", LT=" + LabelTypeName(LabelType) + ", FT=" + FieldTypeName(FieldType) +
         ", UD=" + (UserDefined ? UserDefined->Name : std::string("null")) + "]";
}

std::string ProtoMessage::ToString() const {
  return "ProtoMessage " + Name + " =\n[\n    ID = " + std::to_string(ID) + ",\n    FieldMap = \n    [\n" +
         ListCollection(FieldMap.Ordered(), 0, [](const ProtoField* f) { return f->ToString(); }) + "    ]\n]";
}

std::string ProtoEnum::ToString() const {
  std::string elements, indent = IndentByLevel(1);
  for (const auto& [value, name] : EnumElementMap) elements += indent + std::to_string(value) + " = " + name + ",\n";
  const std::string outer = IndentByLevel(0);
  return outer + "ProtoEnum " + Name + " =\n" + outer + "[\n" + elements + outer + "]";
}

std::string ProtoDescriptor::GetMapMessageName(std::string_view keyType, std::string_view valueType) {
  std::string name = "map_";
  name.append(keyType).append("_").append(valueType);
  return name;
}

std::optional<uint32_t> ProtoDescriptor::FieldWire(FieldType t) {
  auto i = static_cast<size_t>(t);
  if (i >= kFieldWire.size() || kFieldWire[i] < 0) return std::nullopt;
  return static_cast<uint32_t>(kFieldWire[i]);
}

// FT_Unknown yields no value, which compares unequal, so it counts as not length-delimited.
bool ProtoDescriptor::IsLengthDelimited(FieldType t) { return FieldWire(t) == WT_LengthDelimited; }

uint32_t ProtoDescriptor::GetWireType(FieldType t) {
  auto wire = FieldWire(t);
  D::Assert(wire.has_value(), "FieldWireMap has no wire type for {0}", FieldTypeName(t));
  return wire.value_or(0);
}

// Needs the resolved type: a repeated FT_Unknown would be folded into Packed, although it may turn
// out to be a message.
FieldShape ProtoDescriptor::ShapeOf(LabelType label, FieldType type) {
  if (label == LabelType::LT_Map) return FieldShape::Map;
  if (label != LabelType::LT_Repeated) return FieldShape::Single;
  return IsLengthDelimited(type) ? FieldShape::List : FieldShape::Packed;
}

namespace {
struct KeyNumbers {
  std::unordered_map<std::string, int32_t> byName;
  // Slot 0 is a filler, so that numbers start at 1 and match positions in this list.
  std::vector<const std::string*> names{nullptr};
};
KeyNumbers& Keys() {
  static KeyNumbers k;
  return k;
}
}  // namespace

int32_t ProtoDescriptor::KeyIndex(const std::string& key) {
  KeyNumbers& k = Keys();
  // The next free number is passed in and ignored when the key is known. The pointer to the map's
  // own key stays valid because unordered_map keeps its nodes in place when it rehashes.
  auto [it, added] = k.byName.emplace(key, static_cast<int32_t>(k.names.size()));
  if (added) k.names.push_back(&it->first);
  return it->second;
}

const std::string& ProtoDescriptor::KeyName(int32_t index) { return *Keys().names.at(static_cast<size_t>(index)); }

bool ProtoDescriptor::TryParseFieldType(std::string_view word, FieldType& out) {
  for (const auto& w : kTypeWords) {
    if (w.word == word) {
      out = w.type;
      return true;
    }
  }
  // Overwrites out on failure too, so a caller can't go on with an older type.
  out = FieldType::FT_Unknown;
  return false;
}

}  // namespace Google::Protobuf
