#pragma once
// The value tree of an MS-NRBF (.NET binary serialisation) stream: class
// instances with their type name, library and ordered members, strings,
// primitives, arrays and null. A Document owns every object; values point into
// it, so a stream whose references form cycles cannot leak.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/runtime/Errors.h"

namespace engine::nrbf {

// A malformed stream, or a value read as the wrong kind.
class FormatError : public Error {
 public:
  using Error::Error;
};

enum class PrimitiveType : uint8_t {
  Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9, SByte = 10,
  Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16, Null = 17, String = 18,
};

enum class BinaryType : uint8_t {
  Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5, StringArray = 6,
  PrimitiveArray = 7,
};

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// 100-ns ticks since 0001-01-01 and the kind, as the stream stores them.
struct DateTime {
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
  int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;
  bool operator==(const DateTime&) const = default;
};

struct TimeSpan {
  int64_t ticks = 0;
  bool operator==(const TimeSpan&) const = default;
};

// One primitive value; its type follows from the alternative held.
using Primitive = std::variant<bool, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t,
                               float, double, DateTime, TimeSpan>;
PrimitiveType TypeOf(const Primitive& p);
const char* PrimitiveTypeName(PrimitiveType type);

class Object;
class ClassObject;
class ArrayObject;

// Null, a primitive, a string or an object of the document.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(Primitive p) : v_(p) {}
  Value(bool b) : v_(Primitive(b)) {}
  Value(int32_t i) : v_(Primitive(i)) {}
  Value(int64_t i) : v_(Primitive(i)) {}
  Value(double d) : v_(Primitive(d)) {}
  Value(DateTime d) : v_(Primitive(d)) {}
  Value(std::string s) : v_(std::make_shared<const std::string>(std::move(s))) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(std::shared_ptr<const std::string> s) : v_(std::move(s)) {}
  Value(Object* o) : v_(o) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsPrimitive() const { return std::holds_alternative<Primitive>(v_); }
  bool IsString() const { return std::holds_alternative<std::shared_ptr<const std::string>>(v_); }
  bool IsObject() const { return std::holds_alternative<Object*>(v_); }

  // Typed access; the wrong kind raises FormatError naming what was found.
  const Primitive& AsPrimitive() const;
  const std::string& AsString() const;
  const std::shared_ptr<const std::string>& SharedString() const;
  bool AsBool() const;
  uint8_t AsByte() const;
  int32_t AsInt32() const;
  int64_t AsInt64() const;
  float AsSingle() const;
  double AsDouble() const;
  DateTime AsDateTime() const;
  Object* AsObject() const;
  ClassObject& AsClass() const;
  ArrayObject& AsArray() const;
  // A string or null.
  const std::string* AsStringOrNull() const { return IsNull() ? nullptr : &AsString(); }
  // The strings of an array whose elements are all strings.
  std::vector<std::string> AsStringArray() const;

  std::string Describe() const;

 private:
  friend class Reader;
  struct Ref { int32_t id; };  // a forward reference, only while a stream is being read
  std::variant<std::monostate, Primitive, std::shared_ptr<const std::string>, Object*, Ref> v_;
};

// Declared type of a class member or array element.
struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
  std::string className;                          // SystemClass and Class
  std::string library;                            // Class: the library's name

  static MemberType Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
  static MemberType String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
  static MemberType AnyObject() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
  static MemberType StringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
  static MemberType ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
  static MemberType PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
  // A class of the system library when library is empty, of the named library otherwise.
  static MemberType ClassType(std::string name, std::string library = {});
  // The declared type that describes value: its primitive type, string, its class or its array kind.
  // Null says nothing and gives Object.
  static MemberType For(const Value& value);

  bool operator==(const MemberType&) const = default;
};

struct Member {
  std::string name;
  MemberType type;
  Value value;
};

class Object {
 public:
  enum class Kind { Class, Array };
  virtual ~Object() = default;
  Kind GetKind() const { return kind_; }
  // The id the stream gave it; 0 for objects built in code.
  int32_t id = 0;

 protected:
  explicit Object(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

class ClassObject : public Object {
 public:
  ClassObject(std::string typeName_, std::string library_) : Object(Kind::Class), typeName(std::move(typeName_)),
                                                             library(std::move(library_)) {}
  std::string typeName;
  std::string library;  // empty: the system library
  // Value types (enums, key-value pairs) are written inline where they are used.
  bool isValueType = false;
  std::vector<Member> members;

  bool IsSystemClass() const { return library.empty(); }
  // Adds a member with a declared type that follows from the value.
  ClassObject& Add(std::string name, Value value);
  ClassObject& Add(std::string name, MemberType type, Value value);
  const Member* Find(std::string_view name) const;
  // The member's value; a missing member raises FormatError.
  const Value& Get(std::string_view name) const;
};

class ArrayObject : public Object {
 public:
  explicit ArrayObject(MemberType elementType_) : Object(Kind::Array), elementType(std::move(elementType_)) {}
  MemberType elementType;
  std::vector<Value> elements;
};

class Document {
 public:
  Document() = default;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  ClassObject* NewClass(std::string typeName, std::string library = {});
  // An enumeration value: a value-type class whose one member value__ holds it.
  ClassObject* NewEnum(std::string typeName, std::string library, int32_t value);
  ArrayObject* NewArray(MemberType elementType, std::vector<Value> elements = {});
  ArrayObject* NewStringArray(const std::vector<std::string>& strings);

  const Value& Root() const { return root_; }
  void SetRoot(Value root) { root_ = std::move(root); }
  size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class Reader;
  std::vector<std::unique_ptr<Object>> objects_;
  Value root_;
};

}  // namespace engine::nrbf
