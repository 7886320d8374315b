/*
 * Decodes an NRBF byte stream into a Document in two passes. Run checks the header, then takes
 * top-level records until the message end; ReadRecord dispatches on the record type and recurses
 * through ClassRecord and ArrayRecord for values written inline. References are kept as ids during
 * this pass, since an id may be defined later, and Resolve swaps them for objects or strings
 * afterwards. The read position, the id tables and the running element total are shared by the
 * methods, so bytes must be consumed in exact stream order. Malformed input ends in Fail, which
 * throws FormatError.
 */
#include "engine/nrbf/Reader.h"

#include <bit>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/nrbf/RecordType.h"

namespace engine::nrbf {

namespace {

// What a class record says about its layout, kept so that later ClassWithId records can reuse it.
// When types is filled it runs parallel to memberNames; library stays empty for system classes.
struct ClassInfo {
  std::string name;
  std::string library;
  std::vector<std::string> memberNames;
  std::vector<MemberType> types;  // empty when the record carried no type information
};

}  // namespace

class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, const ReadLimits& limits) : bytes_(bytes), limits_(limits) {}

  Document Run() {
    if (U8() != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
      Fail("the stream does not start with a serialization header");
    int32_t rootId = I32();
    I32();  // header id: not used
    int32_t major = I32(), minor = I32();
    if (major != 1 || minor != 0) Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));

    for (;;) {
      // The type byte is peeked at and given back, because ReadRecord reads it again. Restoring
      // pos_ before the check also makes the error report the record's own offset.
      size_t at = pos_;
      uint8_t type = U8();
      if (type == static_cast<uint8_t>(RecordType::MessageEnd)) break;
      pos_ = at;
      if (!DefinesObject(static_cast<RecordType>(type)) && type != static_cast<uint8_t>(RecordType::BinaryLibrary))
        Fail("record type " + std::to_string(type) + " cannot stand at the top level");
      ReadRecord(0, nullptr);
    }

    // Resolving waits until the message end, when the defined ids are known. Nested objects are in
    // doc_.objects_ too, as New puts them there, so this flat loop reaches their references
    // without recursion.
    for (auto& obj : doc_.objects_) {
      if (obj->GetKind() == Object::Kind::Class) {
        for (Member& m : static_cast<ClassObject&>(*obj).members) Resolve(m.value);
      } else {
        for (Value& v : static_cast<ArrayObject&>(*obj).elements) Resolve(v);
      }
    }
    // The root goes through the same lookup as a member reference, so it may be an object or a
    // string, and an id that no record defined raises FormatError.
    Value root;
    root.v_ = Value::Ref{rootId};
    Resolve(root);
    doc_.root_ = std::move(root);
    return std::move(doc_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw FormatError("NRBF: " + what + " (at byte " + std::to_string(pos_) + ")");
  }

  // pos_ moves forward only after a check of the same size, so the subtraction cannot wrap.
  // Comparing what is left with n, instead of pos_ + n with the size, keeps a huge n from
  // overflowing.
  void Need(size_t n) const {
    if (bytes_.size() - pos_ < n)
      Fail("truncated: " + std::to_string(n) + " more bytes needed, " + std::to_string(bytes_.size() - pos_) + " left");
  }
  size_t Remaining() const { return bytes_.size() - pos_; }

  uint8_t U8() {
    Need(1);
    return bytes_[pos_++];
  }
  // Builds the value byte by byte, lowest first, so the result does not depend on the host's byte
  // order: 2C 01 with n = 2 gives 0x2C + (0x01 << 8) = 300.
  uint64_t LittleEndian(size_t n) {
    Need(n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(4))); }
  int64_t I64() { return static_cast<int64_t>(LittleEndian(8)); }

  // A count that must be non-negative and fit what is left, at minBytes each.
  size_t Count(const char* what, size_t minBytes, size_t limit) {
    int32_t n = I32();
    if (n < 0) Fail(std::string("negative ") + what);
    size_t count = static_cast<size_t>(n);
    if (count > limit) Fail(std::string(what) + " " + std::to_string(count) + " exceeds the limit");
    // Dividing what is left avoids an overflow in count * minBytes. A minBytes of 0 skips the
    // check, for items that take no bytes of their own, such as nulls.
    if (minBytes > 0 && count > Remaining() / minBytes) Fail(std::string(what) + " " + std::to_string(count) + " exceeds the data");
    return count;
  }

  // The length comes first, seven bits per byte with the lowest group first, and the high bit set
  // when another byte follows. AC 02 gives 0x2C | (0x02 << 7) = 44 + 256 = 300 bytes.
  std::string String() {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail("string length prefix longer than five bytes");
      uint8_t b = U8();
      // The fifth byte lands at bit 28 and may add three bits, so the largest length is 2^31 - 1.
      // A value above 7 here would spill past that or ask for a sixth byte.
      if (shift == 28 && b > 0x07) Fail("string length prefix out of range");
      length |= static_cast<uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > limits_.maxStringBytes) Fail("string of " + std::to_string(length) + " bytes exceeds the limit");
    Need(length);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return s;
  }

  PrimitiveType PrimitiveTypeByte() {
    uint8_t b = U8();
    if (b < 1 || b > 16 || b == 4) Fail("invalid primitive type " + std::to_string(b));
    return static_cast<PrimitiveType>(b);
  }

  Primitive ReadPrimitive(PrimitiveType type) {
    switch (type) {
      case PrimitiveType::Boolean: return U8() != 0;
      case PrimitiveType::Byte: return U8();
      case PrimitiveType::SByte: return static_cast<int8_t>(U8());
      case PrimitiveType::Int16: return static_cast<int16_t>(LittleEndian(2));
      case PrimitiveType::UInt16: return static_cast<uint16_t>(LittleEndian(2));
      case PrimitiveType::Int32: return I32();
      case PrimitiveType::UInt32: return static_cast<uint32_t>(LittleEndian(4));
      case PrimitiveType::Int64: return I64();
      case PrimitiveType::UInt64: return LittleEndian(8);
      case PrimitiveType::Single: return std::bit_cast<float>(static_cast<uint32_t>(LittleEndian(4)));
      case PrimitiveType::Double: return std::bit_cast<double>(LittleEndian(8));
      case PrimitiveType::TimeSpan: return TimeSpan{I64()};
      case PrimitiveType::DateTime: {
        // The top two bits hold the kind and the low 62 the ticks. Kinds 2 and 3 both become
        // Local. The mask keeps the ticks non-negative, so an upper bound is enough below.
        uint64_t raw = LittleEndian(8);
        DateTime d;
        d.ticks = static_cast<int64_t>(raw & 0x3FFF'FFFF'FFFF'FFFFull);
        uint64_t kind = raw >> 62;
        d.kind = kind == 0 ? DateTimeKind::Unspecified : (kind == 1 ? DateTimeKind::Utc : DateTimeKind::Local);
        if (d.ticks > DateTime::kMaxTicks) Fail("date-time ticks out of range");
        return d;
      }
      default:
        Fail(std::string("unsupported primitive type ") + PrimitiveTypeName(type));
    }
  }

  // Must stay in step with the bytes that ReadPrimitive consumes, since ArrayRecord uses it to
  // check a whole array before reading it.
  size_t PrimitiveSize(PrimitiveType type) {
    switch (type) {
      case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::SByte: return 1;
      case PrimitiveType::Int16: case PrimitiveType::UInt16: return 2;
      case PrimitiveType::Int32: case PrimitiveType::UInt32: case PrimitiveType::Single: return 4;
      default: return 8;
    }
  }

  MemberType AdditionalInfo(BinaryType bt) {
    MemberType t;
    t.binaryType = bt;
    switch (bt) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        t.primitive = PrimitiveTypeByte();
        break;
      case BinaryType::SystemClass:
        t.className = String();
        break;
      case BinaryType::Class: {
        t.className = String();
        t.library = Library(I32());
        break;
      }
      default:
        break;
    }
    return t;
  }

  BinaryType BinaryTypeByte() {
    uint8_t b = U8();
    if (b > 7) Fail("invalid member type " + std::to_string(b));
    return static_cast<BinaryType>(b);
  }

  const std::string& Library(int32_t id) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) Fail("unknown library id " + std::to_string(id));
    return it->second;
  }

  // Counts over the whole stream, not per object. Class and array records call this before they
  // reserve or fill their storage, so many small records cannot add up past maxTotalElements.
  void CountElements(size_t n) {
    totalElements_ += n;
    if (totalElements_ > limits_.maxTotalElements) Fail("more members and elements than the limit");
  }

  // Objects and strings share one id space but live in two maps, so both are checked. Otherwise
  // Resolve would silently prefer the object.
  void Register(int32_t id, Object* obj) {
    if (!objects_.emplace(id, obj).second || strings_.count(id)) Fail("object id " + std::to_string(id) + " used twice");
  }

  // Hands ownership to the document and returns a raw pointer. The pointer stays good while nested
  // records add more objects, since the vector moves the unique_ptrs and not what they own.
  template <class T>
  T* New(std::unique_ptr<T> obj) {
    if (doc_.objects_.size() + strings_.size() >= limits_.maxObjects) Fail("more objects than the limit");
    T* raw = obj.get();
    doc_.objects_.push_back(std::move(obj));
    return raw;
  }

  static bool DefinesObject(RecordType t) {
    switch (t) {
      case RecordType::ClassWithId: case RecordType::SystemClassWithMembers: case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes: case RecordType::ClassWithMembersAndTypes:
      case RecordType::BinaryObjectString: case RecordType::BinaryArray: case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject: case RecordType::ArraySingleString:
        return true;
      default:
        return false;
    }
  }

  // Reads one record as a value. Library records in front are taken in.
  // nullRun is where an array takes a run of nulls; elsewhere runs are errors.
  Value ReadRecord(int depth, size_t* nullRun) {
    // Inline records recurse, so this bounds the use of the call stack. A top-level record has
    // depth 0; with maxDepth 64, depth 64 still passes and 65 fails.
    if (depth > limits_.maxDepth) Fail("records nested deeper than the limit");
    for (;;) {
      uint8_t type = U8();
      switch (static_cast<RecordType>(type)) {
        case RecordType::BinaryLibrary: {
          int32_t id = I32();
          std::string name = String();
          if (!libraries_.emplace(id, std::move(name)).second) Fail("library id " + std::to_string(id) + " used twice");
          if (libraries_.size() > limits_.maxObjects) Fail("more libraries than the limit");
          continue;
        }
        case RecordType::ClassWithId: {
          int32_t id = I32();
          int32_t metadataId = I32();
          // metadataId is the id of an earlier record that spelled out the names. Objects made
          // here get no entry in classInfos_, so later records have to point to that first one as
          // well.
          auto it = classInfos_.find(metadataId);
          if (it == classInfos_.end()) Fail("class record refers to unknown metadata id " + std::to_string(metadataId));
          // it->second is passed by reference while nested members may add to classInfos_. This
          // works because unordered_map keeps references to its elements valid on a rehash.
          return ClassRecord(id, it->second, depth);
        }
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes: {
          auto rt = static_cast<RecordType>(type);
          bool typed = rt == RecordType::SystemClassWithMembersAndTypes || rt == RecordType::ClassWithMembersAndTypes;
          bool system = rt == RecordType::SystemClassWithMembers || rt == RecordType::SystemClassWithMembersAndTypes;
          auto info = std::make_shared<ClassInfo>();
          int32_t id = I32();
          info->name = String();
          size_t count = Count("member count", 1, limits_.maxMembersPerClass);
          info->memberNames.reserve(count);
          for (size_t i = 0; i < count; ++i) info->memberNames.push_back(String());
          if (typed) {
            std::vector<BinaryType> kinds;
            kinds.reserve(count);
            // The stream holds the type bytes of the members first and their additional infos
            // after that, so the two loops cannot be merged.
            for (size_t i = 0; i < count; ++i) kinds.push_back(BinaryTypeByte());
            info->types.reserve(count);
            for (BinaryType bt : kinds) info->types.push_back(AdditionalInfo(bt));
          }
          if (!system) info->library = Library(I32());
          // Stored before the members are read, so that a record nested in this object can already
          // name this id in a ClassWithId record.
          if (!classInfos_.emplace(id, info).second) Fail("class metadata id " + std::to_string(id) + " used twice");
          return ClassRecord(id, info, depth);
        }
        case RecordType::BinaryObjectString: {
          int32_t id = I32();
          auto s = std::make_shared<const std::string>(String());
          if (doc_.objects_.size() + strings_.size() >= limits_.maxObjects) Fail("more objects than the limit");
          if (objects_.count(id) || !strings_.emplace(id, s).second) Fail("object id " + std::to_string(id) + " used twice");
          return Value(std::move(s));
        }
        case RecordType::BinaryArray: return BinaryArrayRecord(depth);
        case RecordType::ArraySinglePrimitive: {
          int32_t id = I32();
          int32_t length = I32();
          PrimitiveType pt = PrimitiveTypeByte();
          return ArrayRecord(id, length, MemberType::Of(pt), depth);
        }
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: {
          int32_t id = I32();
          int32_t length = I32();
          MemberType et = static_cast<RecordType>(type) == RecordType::ArraySingleString ? MemberType::String()
                                                                                         : MemberType::AnyObject();
          return ArrayRecord(id, length, et, depth);
        }
        case RecordType::MemberPrimitiveTyped: return Value(ReadPrimitive(PrimitiveTypeByte()));
        case RecordType::MemberReference: {
          Value v;
          // Holds just the id for now; the object may not have been read yet, and Run resolves it
          // after the last record.
          v.v_ = Value::Ref{I32()};
          return v;
        }
        case RecordType::ObjectNull: return Value();
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple: {
          if (!nullRun) Fail("a run of nulls outside an array");
          size_t n = static_cast<RecordType>(type) == RecordType::ObjectNullMultiple256 ? U8() : Count("null count", 0, limits_.maxTotalElements);
          // ArrayRecord takes a run of 0 to mean a single value, so an empty run must not get
          // through.
          if (n == 0) Fail("an empty run of nulls");
          *nullRun = n;
          return Value();
        }
        case RecordType::SerializedStreamHeader: Fail("a second serialization header");
        case RecordType::MessageEnd: Fail("message end inside an object");
        default: Fail("unsupported record type " + std::to_string(type));
      }
    }
  }

  Value ClassRecord(int32_t id, const std::shared_ptr<ClassInfo>& info, int depth) {
    ClassObject* obj = New(std::make_unique<ClassObject>(info->name, info->library));
    obj->id = id;
    obj->isValueType = depth > 0;  // only value types are written inside another record
    Register(id, obj);
    size_t count = info->memberNames.size();
    // Needed before the reserve: a ClassWithId record has nine bytes ahead of its values but may
    // reuse a layout with up to maxMembersPerClass members.
    if (count > Remaining()) Fail("member values exceed the data");  // each takes a byte at least
    CountElements(count);
    obj->members.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      Member m;
      m.name = info->memberNames[i];
      if (!info->types.empty()) {
        m.type = info->types[i];
        m.value = m.type.binaryType == BinaryType::Primitive ? Value(ReadPrimitive(m.type.primitive))
                                                              : ReadRecord(depth + 1, nullptr);
      } else {
        m.value = ReadRecord(depth + 1, nullptr);
        m.type = MemberType::For(m.value);
      }
      obj->members.push_back(std::move(m));
    }
    return Value(static_cast<Object*>(obj));
  }

  Value BinaryArrayRecord(int depth) {
    int32_t id = I32();
    uint8_t shape = U8();
    int32_t rank = I32();
    // Single and jagged arrays of rank one are what the system writes.
    if ((shape != 0 && shape != 1) || rank != 1) Fail("unsupported array shape " + std::to_string(shape) + " of rank " + std::to_string(rank));
    int32_t length = I32();
    MemberType et = AdditionalInfo(BinaryTypeByte());
    return ArrayRecord(id, length, std::move(et), depth);
  }

  Value ArrayRecord(int32_t id, int32_t length, MemberType elementType, int depth) {
    if (length < 0) Fail("negative array length");
    size_t n = static_cast<size_t>(length);
    CountElements(n);
    ArrayObject* arr = New(std::make_unique<ArrayObject>(elementType));
    arr->id = id;
    Register(id, arr);
    if (elementType.binaryType == BinaryType::Primitive) {
      size_t size = PrimitiveSize(elementType.primitive);
      if (n > Remaining() / size) Fail("array elements exceed the data");
      arr->elements.reserve(n);
      for (size_t i = 0; i < n; ++i) arr->elements.emplace_back(ReadPrimitive(elementType.primitive));
      return Value(static_cast<Object*>(arr));
    }
    // No check against the data and no reserve here, because a few bytes can stand for many nulls;
    // CountElements has already bounded n. The array grows as records arrive.
    while (arr->elements.size() < n) {
      size_t run = 0;
      Value v = ReadRecord(depth + 1, &run);
      if (run > 0) {
        // Compares with the free places: with n = 5 and 3 elements in, a run of 2 fills the array
        // and a run of 3 fails.
        if (run > n - arr->elements.size()) Fail("a run of nulls longer than the array");
        arr->elements.resize(arr->elements.size() + run);
      } else {
        arr->elements.push_back(std::move(v));
      }
    }
    return Value(static_cast<Object*>(arr));
  }

  void Resolve(Value& v) {
    const Value::Ref* ref = std::get_if<Value::Ref>(&v.v_);
    if (!ref) return;
    // Copied out first, because assigning to v.v_ destroys the Ref that ref points to.
    int32_t id = ref->id;
    if (auto it = objects_.find(id); it != objects_.end()) {
      v.v_ = it->second;
    } else if (auto s = strings_.find(id); s != strings_.end()) {
      v.v_ = s->second;
    } else {
      Fail("reference to unknown object " + std::to_string(id));
    }
  }

  std::span<const uint8_t> bytes_;
  ReadLimits limits_;
  size_t pos_ = 0;
  size_t totalElements_ = 0;
  Document doc_;
  std::unordered_map<int32_t, std::string> libraries_;
  std::unordered_map<int32_t, std::shared_ptr<ClassInfo>> classInfos_;
  // The pointers are borrowed; doc_.objects_ owns the objects.
  std::unordered_map<int32_t, Object*> objects_;
  std::unordered_map<int32_t, std::shared_ptr<const std::string>> strings_;
};

Document Read(std::span<const uint8_t> bytes, const ReadLimits& limits) { return Reader(bytes, limits).Run(); }

}  // namespace engine::nrbf
