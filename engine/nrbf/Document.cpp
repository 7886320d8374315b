/*
 * Implements the checked side of the value tree: reading a value as a given kind, deriving the
 * declared type that fits it, and creating objects. The typed readers test which alternative the
 * variant holds and throw FormatError on a mismatch, usually with the phrase Describe builds. The
 * document's factory methods store each new object in objects_ and hand back a bare pointer, which
 * then goes into values and members. Such a pointer stays good while the document keeps the
 * object, because growing the vector moves only the owning pointers.
 */
#include "engine/nrbf/Document.h"

#include <type_traits>

namespace engine::nrbf {

// The final else stands for TimeSpan, the one alternative left, so a type added to Primitive
// without its own branch would be reported as TimeSpan. Char, Decimal, Null and String have no
// alternative and are never returned.
PrimitiveType TypeOf(const Primitive& p) {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) return PrimitiveType::Boolean;
        else if constexpr (std::is_same_v<T, uint8_t>) return PrimitiveType::Byte;
        else if constexpr (std::is_same_v<T, int8_t>) return PrimitiveType::SByte;
        else if constexpr (std::is_same_v<T, int16_t>) return PrimitiveType::Int16;
        else if constexpr (std::is_same_v<T, uint16_t>) return PrimitiveType::UInt16;
        else if constexpr (std::is_same_v<T, int32_t>) return PrimitiveType::Int32;
        else if constexpr (std::is_same_v<T, uint32_t>) return PrimitiveType::UInt32;
        else if constexpr (std::is_same_v<T, int64_t>) return PrimitiveType::Int64;
        else if constexpr (std::is_same_v<T, uint64_t>) return PrimitiveType::UInt64;
        else if constexpr (std::is_same_v<T, float>) return PrimitiveType::Single;
        else if constexpr (std::is_same_v<T, double>) return PrimitiveType::Double;
        else if constexpr (std::is_same_v<T, DateTime>) return PrimitiveType::DateTime;
        else return PrimitiveType::TimeSpan;
      },
      p);
}

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  // Reached for a number without an enumerator, such as 4.
  return "unknown";
}

// Each kind is tested before it is read. AsPrimitive calls Describe when it fails, so reading
// without the test would make the two call each other without end.
std::string Value::Describe() const {
  if (IsNull()) return "null";
  if (IsString()) return "a string";
  if (IsPrimitive()) return std::string("a primitive ") + PrimitiveTypeName(TypeOf(AsPrimitive()));
  if (IsObject()) {
    Object* o = std::get<Object*>(v_);
    if (o->GetKind() == Object::Kind::Class) return "an object of " + static_cast<ClassObject*>(o)->typeName;
    return "an array";
  }
  // The only alternative left here is Ref.
  return "an unresolved reference";
}

namespace {

// Matches the stored type exactly and converts nothing: an Int32 read through AsInt64 throws
// "expected an Int64, found a primitive Int32".
template <class T>
T Expect(const Value& v, const char* wanted) {
  // Without this test a string or null would fail inside AsPrimitive, and the message would ask
  // for "a primitive" instead of the wanted type.
  if (v.IsPrimitive()) {
    if (const T* p = std::get_if<T>(&v.AsPrimitive())) return *p;
  }
  throw FormatError(std::string("expected ") + wanted + ", found " + v.Describe());
}

}  // namespace

const Primitive& Value::AsPrimitive() const {
  if (const Primitive* p = std::get_if<Primitive>(&v_)) return *p;
  throw FormatError("expected a primitive, found " + Describe());
}

// Copying the returned pointer shares the text instead of duplicating it. Null is not a string
// here and throws.
const std::shared_ptr<const std::string>& Value::SharedString() const {
  if (const auto* s = std::get_if<std::shared_ptr<const std::string>>(&v_)) return *s;
  throw FormatError("expected a string, found " + Describe());
}

const std::string& Value::AsString() const { return *SharedString(); }
bool Value::AsBool() const { return Expect<bool>(*this, "a Boolean"); }
uint8_t Value::AsByte() const { return Expect<uint8_t>(*this, "a Byte"); }
int32_t Value::AsInt32() const { return Expect<int32_t>(*this, "an Int32"); }
int64_t Value::AsInt64() const { return Expect<int64_t>(*this, "an Int64"); }
float Value::AsSingle() const { return Expect<float>(*this, "a Single"); }
double Value::AsDouble() const { return Expect<double>(*this, "a Double"); }
DateTime Value::AsDateTime() const { return Expect<DateTime>(*this, "a DateTime"); }

Object* Value::AsObject() const {
  if (Object* const* o = std::get_if<Object*>(&v_)) return *o;
  throw FormatError("expected an object, found " + Describe());
}

// The cast relies on the kind that each subclass's constructor sets. A const Value still gives a
// mutable object, since constness covers the pointer and not what it points to.
ClassObject& Value::AsClass() const {
  Object* o = AsObject();
  if (o->GetKind() != Object::Kind::Class) throw FormatError("expected a class object, found an array");
  return *static_cast<ClassObject*>(o);
}

ArrayObject& Value::AsArray() const {
  Object* o = AsObject();
  if (o->GetKind() != Object::Kind::Array) throw FormatError("expected an array, found " + Describe());
  return *static_cast<ArrayObject*>(o);
}

// One null or non-string element makes the whole call throw.
std::vector<std::string> Value::AsStringArray() const {
  const ArrayObject& a = AsArray();
  std::vector<std::string> out;
  out.reserve(a.elements.size());
  for (const Value& e : a.elements) out.push_back(e.AsString());
  return out;
}

MemberType MemberType::ClassType(std::string name, std::string library) {
  MemberType t;
  // The library must be tested before it is moved from below.
  t.binaryType = library.empty() ? BinaryType::SystemClass : BinaryType::Class;
  t.className = std::move(name);
  t.library = std::move(library);
  return t;
}

MemberType MemberType::For(const Value& value) {
  if (value.IsPrimitive()) return Of(TypeOf(value.AsPrimitive()));
  if (value.IsString()) return String();
  // Covers null as well as a reference that is still unresolved.
  if (!value.IsObject()) return AnyObject();
  Object* o = value.AsObject();
  if (o->GetKind() == Object::Kind::Class) {
    const auto& c = static_cast<const ClassObject&>(*o);
    return ClassType(c.typeName, c.library);
  }
  // An array's declared type follows from its element type, not its contents: Int32 elements give
  // PrimitiveArray of Int32, and a class A gives a class type named A[] in the same library.
  const MemberType& e = static_cast<const ArrayObject&>(*o).elementType;
  switch (e.binaryType) {
    case BinaryType::String: return StringArray();
    case BinaryType::Object: return ObjectArray();
    case BinaryType::Primitive: return PrimitiveArray(e.primitive);
    case BinaryType::SystemClass:
    case BinaryType::Class: return ClassType(e.className + "[]", e.library);
    default: return AnyObject();  // arrays of arrays are declared as objects
  }
}

ClassObject& ClassObject::Add(std::string name, Value value) {
  // Derived in its own statement because the call below moves value away, and argument evaluation
  // order is not fixed.
  MemberType type = MemberType::For(value);
  return Add(std::move(name), std::move(type), std::move(value));
}

// Appends without checking for a repeated name or that type fits value; insertion order is kept.
ClassObject& ClassObject::Add(std::string name, MemberType type, Value value) {
  members.push_back({std::move(name), std::move(type), std::move(value)});
  return *this;
}

// Returns the first match, or null if there is none. The pointer leads into members, so a later
// Add can invalidate it.
const Member* ClassObject::Find(std::string_view name) const {
  for (const Member& m : members)
    if (m.name == name) return &m;
  return nullptr;
}

const Value& ClassObject::Get(std::string_view name) const {
  if (const Member* m = Find(name)) return m->value;
  throw FormatError(typeName + " has no member " + std::string(name));
}

ClassObject* Document::NewClass(std::string typeName, std::string library) {
  auto obj = std::make_unique<ClassObject>(std::move(typeName), std::move(library));
  // Taken before the move, which leaves obj empty.
  ClassObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  return raw;
}

ClassObject* Document::NewEnum(std::string typeName, std::string library, int32_t value) {
  ClassObject* e = NewClass(std::move(typeName), std::move(library));
  e->isValueType = true;
  e->Add("value__", value);
  return e;
}

// The elements are not checked against elementType.
ArrayObject* Document::NewArray(MemberType elementType, std::vector<Value> elements) {
  auto obj = std::make_unique<ArrayObject>(std::move(elementType));
  obj->elements = std::move(elements);
  ArrayObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  return raw;
}

ArrayObject* Document::NewStringArray(const std::vector<std::string>& strings) {
  // Builds one Value per string, each with its own copy of the text.
  std::vector<Value> elements(strings.begin(), strings.end());
  return NewArray(MemberType::String(), std::move(elements));
}

}  // namespace engine::nrbf
