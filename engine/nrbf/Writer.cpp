/*
 * Turns a value tree into stream bytes in one forward pass over a growing buffer. Run writes the
 * header, then drains a queue: WriteObject emits one object, and WriteValue, on first meeting a
 * referenced object, gives it an id and queues it instead of recursing. Value types are the
 * exception and are written in place, through WriteObject again. One counter feeds the ids of
 * objects, strings and libraries, so moving a call that takes an id renumbers what follows.
 */
#include "engine/nrbf/Writer.h"

#include <bit>
#include <deque>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/nrbf/RecordType.h"

namespace engine::nrbf {

namespace {

// Only inline value types add depth, since queued objects start again at 0. Depth 64 is still
// written and 65 raises FormatError, which stops a value type that contains itself from recursing
// without end.
constexpr int kMaxInlineDepth = 64;

class StreamWriter {
 public:
  // The buffer is moved out at the end while the id tables stay filled, so an instance serves for
  // one call.
  std::vector<uint8_t> Run(const Value& root) {
    int32_t rootId = ++counter_;
    U8(RecordType::SerializedStreamHeader);
    I32(rootId);
    I32(-1);
    I32(1);
    I32(0);
    if (root.IsString()) {
      U8(RecordType::BinaryObjectString);
      I32(rootId);
      String(root.AsString());
    } else if (root.IsObject()) {
      // The root gets its id before any object is written, so a member that points back at it
      // finds id 1 and does not queue it again.
      ids_[root.AsObject()] = rootId;
      queue_.push_back(root.AsObject());
      while (!queue_.empty()) {
        const Object* next = queue_.front();
        queue_.pop_front();
        WriteObject(*next, ids_.at(next), 0);
      }
    } else {
      throw FormatError("NRBF: the root must be an object or a string, not " + root.Describe());
    }
    U8(RecordType::MessageEnd);
    return std::move(out_);
  }

 private:
  void U8(uint8_t b) { out_.push_back(b); }
  void U8(RecordType t) { out_.push_back(static_cast<uint8_t>(t)); }
  void LittleEndian(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { LittleEndian(static_cast<uint32_t>(v), 4); }
  // The prefix counts bytes, not characters, in groups of seven bits with the high bit set while
  // more follow: 200 bytes give 0xC8 0x01, and an empty string is a single 0.
  void String(const std::string& s) {
    uint64_t n = s.size();
    if (n > 0x7FFF'FFFF) throw FormatError("NRBF: string too long to write");
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      U8(static_cast<uint8_t>(n ? b | 0x80 : b));
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
  }

  // Writes no type tag, so the reader must already know the type. Integers are widened to 64 bits
  // and cut back to sizeof(T), which keeps the sign: an int32_t of -1 becomes four 0xFF bytes. A
  // DateTime packs its kind above 62 bits of ticks, so 1000 ticks of kind Local (2) become
  // 0x80000000000003E8.
  void RawPrimitive(const Primitive& p) {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) U8(v ? 1 : 0);
          else if constexpr (std::is_same_v<T, float>) LittleEndian(std::bit_cast<uint32_t>(v), 4);
          else if constexpr (std::is_same_v<T, double>) LittleEndian(std::bit_cast<uint64_t>(v), 8);
          else if constexpr (std::is_same_v<T, DateTime>)
            LittleEndian(static_cast<uint64_t>(v.ticks) | (static_cast<uint64_t>(v.kind) << 62), 8);
          else if constexpr (std::is_same_v<T, TimeSpan>) LittleEndian(static_cast<uint64_t>(v.ticks), 8);
          else LittleEndian(static_cast<uint64_t>(v), sizeof(T));
        },
        p);
  }

  // The first use of a name emits a record, so call this before the tag of the record that needs
  // the id; later, the library's bytes would land among that record's fields.
  int32_t Library(const std::string& name) {
    auto it = libraries_.find(name);
    if (it != libraries_.end()) return it->second;
    int32_t id = ++counter_;
    libraries_.emplace(name, id);
    U8(RecordType::BinaryLibrary);
    I32(id);
    String(name);
    return id;
  }

  // Instances may share metadata only if member names, declared types and order all agree, because
  // ClassWithId repeats none of them and the values would be read by the first one's layout.
  static std::string LayoutKey(const ClassObject& c) {
    std::string key = c.typeName + '\n' + c.library;
    for (const Member& m : c.members) {
      key += '\n' + m.name + '\t' + std::to_string(static_cast<int>(m.type.binaryType)) + '\t' +
             std::to_string(static_cast<int>(m.type.primitive)) + '\t' + m.type.className + '\t' + m.type.library;
    }
    return key;
  }

  // Relies on Library having run for the type: at() throws std::out_of_range on an unknown name
  // rather than writing a wrong id.
  void AdditionalInfo(const MemberType& t) {
    switch (t.binaryType) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        U8(static_cast<uint8_t>(t.primitive));
        break;
      case BinaryType::SystemClass:
        String(t.className);
        break;
      case BinaryType::Class:
        String(t.className);
        I32(libraries_.at(t.library));
        break;
      default:
        break;
    }
  }

  void WriteObject(const Object& obj, int32_t id, int depth) {
    if (depth > kMaxInlineDepth) throw FormatError("NRBF: value types nested deeper than the limit");
    if (obj.GetKind() == Object::Kind::Class) {
      WriteClass(static_cast<const ClassObject&>(obj), id, depth);
    } else {
      WriteArray(static_cast<const ArrayObject&>(obj), id, depth);
    }
  }

  void WriteClass(const ClassObject& c, int32_t id, int depth) {
    // Libraries come before the first record that names them.
    if (!c.library.empty()) Library(c.library);
    for (const Member& m : c.members)
      if (m.type.binaryType == BinaryType::Class) Library(m.type.library);

    std::string key = LayoutKey(c);
    if (auto it = layouts_.find(key); it != layouts_.end()) {
      U8(RecordType::ClassWithId);
      I32(id);
      I32(it->second);
    } else {
      // Stored before the members are written, so an inline member of the same layout can already
      // refer to it. The id may be negative when the first instance is a value type.
      layouts_.emplace(std::move(key), id);
      U8(c.library.empty() ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
      I32(id);
      String(c.typeName);
      I32(static_cast<int32_t>(c.members.size()));
      // Names, type bytes and additional info go out as three whole runs, not member by member,
      // because the format reads them in that order.
      for (const Member& m : c.members) String(m.name);
      for (const Member& m : c.members) U8(static_cast<uint8_t>(m.type.binaryType));
      for (const Member& m : c.members) AdditionalInfo(m.type);
      if (!c.library.empty()) I32(libraries_.at(c.library));
    }
    for (const Member& m : c.members) WriteValue(m.type, m.value, depth, c.typeName + "." + m.name);
  }

  void WriteArray(const ArrayObject& a, int32_t id, int depth) {
    const MemberType& et = a.elementType;
    int32_t length = static_cast<int32_t>(a.elements.size());
    switch (et.binaryType) {
      case BinaryType::Primitive:
        U8(RecordType::ArraySinglePrimitive);
        I32(id);
        I32(length);
        U8(static_cast<uint8_t>(et.primitive));
        break;
      case BinaryType::String:
        U8(RecordType::ArraySingleString);
        I32(id);
        I32(length);
        break;
      case BinaryType::Object:
        U8(RecordType::ArraySingleObject);
        I32(id);
        I32(length);
        break;
      default:
        if (et.binaryType == BinaryType::Class) Library(et.library);
        U8(RecordType::BinaryArray);
        I32(id);
        U8(0);  // single-dimensional
        I32(1);
        I32(length);
        U8(static_cast<uint8_t>(et.binaryType));
        AdditionalInfo(et);
        break;
    }
    // Consecutive nulls collapse into one record: 1 gives ObjectNull, 2 to 255 a one-byte count,
    // 256 and up a four-byte count. Primitive arrays hold raw values without record tags, so a
    // null there goes on to WriteValue, which raises FormatError.
    for (size_t i = 0; i < a.elements.size();) {
      if (a.elements[i].IsNull() && et.binaryType != BinaryType::Primitive) {
        size_t run = 1;
        while (i + run < a.elements.size() && a.elements[i + run].IsNull()) ++run;
        if (run == 1) {
          U8(RecordType::ObjectNull);
        } else if (run < 256) {
          U8(RecordType::ObjectNullMultiple256);
          U8(static_cast<uint8_t>(run));
        } else {
          U8(RecordType::ObjectNullMultiple);
          I32(static_cast<int32_t>(run));
        }
        i += run;
        continue;
      }
      WriteValue(et, a.elements[i], depth, "array element " + std::to_string(i));
      ++i;
    }
  }

  void WriteValue(const MemberType& type, const Value& v, int depth, const std::string& where) {
    if (type.binaryType == BinaryType::Primitive) {
      // The type must match exactly, with no conversion: an int64_t in an Int32 member would shift
      // everything after it by four bytes.
      if (!v.IsPrimitive() || TypeOf(v.AsPrimitive()) != type.primitive)
        throw FormatError("NRBF: " + where + " is declared " + PrimitiveTypeName(type.primitive) + " but holds " +
                          v.Describe());
      RawPrimitive(v.AsPrimitive());
      return;
    }
    if (v.IsNull()) {
      U8(RecordType::ObjectNull);
    } else if (v.IsString()) {
      const std::string& s = v.AsString();
      // Strings are matched by content, so equal texts from unrelated members share one id.
      if (auto it = strings_.find(s); it != strings_.end()) {
        U8(RecordType::MemberReference);
        I32(it->second);
      } else {
        int32_t id = ++counter_;
        strings_.emplace(s, id);
        U8(RecordType::BinaryObjectString);
        I32(id);
        String(s);
      }
    } else if (v.IsPrimitive()) {
      U8(RecordType::MemberPrimitiveTyped);
      U8(static_cast<uint8_t>(TypeOf(v.AsPrimitive())));
      RawPrimitive(v.AsPrimitive());
    } else {
      const Object* o = v.AsObject();
      if (o->GetKind() == Object::Kind::Class && static_cast<const ClassObject*>(o)->isValueType) {
        // The negative id still uses up a number: after 3 comes -4, then 5. Nothing goes into
        // ids_, so a value type met twice is written twice.
        WriteObject(*o, -(++counter_), depth + 1);
        return;
      }
      // The 0 is a placeholder, replaced at once for a new entry. An object met again gets only a
      // reference, which is what ends cycles.
      auto [it, added] = ids_.emplace(o, 0);
      if (added) {
        it->second = ++counter_;
        queue_.push_back(o);
      }
      U8(RecordType::MemberReference);
      I32(it->second);
    }
  }

  std::vector<uint8_t> out_;
  int32_t counter_ = 0;
  std::unordered_map<const Object*, int32_t> ids_;
  std::deque<const Object*> queue_;
  std::unordered_map<std::string, int32_t> strings_;
  std::unordered_map<std::string, int32_t> libraries_;
  std::unordered_map<std::string, int32_t> layouts_;
};

}  // namespace

std::vector<uint8_t> Write(const Value& root) { return StreamWriter().Run(root); }

}  // namespace engine::nrbf
