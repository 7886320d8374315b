/*
 * Builds .NET generic dictionaries as class objects in a document and reads their entries back as
 * pairs. NewDictionary spells the type arguments with library-qualified names, makes a default
 * comparer if none is given, then adds the bucket count and an array of key-value objects.
 * ReadDictionary relies on the same member names, and takes a missing array as an empty
 * dictionary.
 */
#include "engine/nrbf/GenericDictionary.h"

namespace engine::nrbf {

namespace {

// The closing bracket keeps out nested types such as Dictionary`2+KeyCollection[[, whose names go
// on differently after the 2.
constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2[";

const char* SystemPrimitiveName(PrimitiveType p) {
  switch (p) {
    case PrimitiveType::Boolean: return "System.Boolean";
    case PrimitiveType::Byte: return "System.Byte";
    case PrimitiveType::Char: return "System.Char";
    case PrimitiveType::Decimal: return "System.Decimal";
    case PrimitiveType::Double: return "System.Double";
    case PrimitiveType::Int16: return "System.Int16";
    case PrimitiveType::Int32: return "System.Int32";
    case PrimitiveType::Int64: return "System.Int64";
    case PrimitiveType::SByte: return "System.SByte";
    case PrimitiveType::Single: return "System.Single";
    case PrimitiveType::TimeSpan: return "System.TimeSpan";
    case PrimitiveType::DateTime: return "System.DateTime";
    case PrimitiveType::UInt16: return "System.UInt16";
    case PrimitiveType::UInt32: return "System.UInt32";
    case PrimitiveType::UInt64: return "System.UInt64";
    case PrimitiveType::String: return "System.String";
    case PrimitiveType::Null: break;
  }
  return "System.Object";
}

std::string Qualify(std::string_view name, std::string_view library) {
  return std::string(name) + ", " + std::string(library.empty() ? kSystemLibrary : library);
}

// Bucket counts as the dictionary grows: the first prime of this table at or
// above the size asked for, then odd primes beyond it.
constexpr int32_t kPrimes[] = {
    3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353, 431, 521, 631, 761, 919, 1103,
    1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143, 14591, 17519, 21023, 25229,
    30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631, 130363, 156437, 187751, 225307, 270371, 324449,
    389357, 467237, 560689, 672827, 807403, 968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249,
    3471899, 4166287, 4999559, 5999471, 7199369};

// Trial division by odd numbers up to the square root. The 64-bit divisor keeps d * d from
// overflowing for 32-bit candidates. 1 would pass as prime, but GetPrime only asks about numbers
// beyond its table.
bool IsPrime(int64_t n) {
  if (n % 2 == 0) return n == 2;
  for (int64_t d = 3; d * d <= n; d += 2)
    if (n % d == 0) return false;
  return true;
}

int32_t GetPrime(int64_t min) {
  // The table is ascending, so the first hit is the smallest: 0 gives 3, 6 gives 7, 14 gives 17.
  for (int32_t p : kPrimes)
    if (p >= min) return p;
  // Setting the lowest bit makes an even start odd, so steps of 2 visit odd numbers only. Primes
  // one above a multiple of 101 are passed over.
  for (int64_t i = min | 1; i < INT32_MAX; i += 2)
    if (IsPrime(i) && (i - 1) % 101 != 0) return static_cast<int32_t>(i);
  return static_cast<int32_t>(min);
}

}  // namespace

// Gives the form used inside a generic type's argument list. Array brackets belong to the type
// name, so they come before the comma and library.
std::string QualifiedTypeName(const MemberType& type) {
  switch (type.binaryType) {
    case BinaryType::Primitive: return Qualify(SystemPrimitiveName(type.primitive), {});
    case BinaryType::String: return Qualify("System.String", {});
    case BinaryType::SystemClass: return Qualify(type.className, {});
    case BinaryType::Class: return Qualify(type.className, type.library);
    case BinaryType::StringArray: return Qualify("System.String[]", {});
    case BinaryType::ObjectArray: return Qualify("System.Object[]", {});
    case BinaryType::PrimitiveArray: return Qualify(std::string(SystemPrimitiveName(type.primitive)) + "[]", {});
    case BinaryType::Object: break;
  }
  return Qualify("System.Object", {});
}

// The comparer has no members; its key type shows only in its name.
ClassObject* NewDefaultComparer(Document& doc, const MemberType& keyType) {
  return doc.NewClass("System.Collections.Generic.GenericEqualityComparer`1[[" + QualifiedTypeName(keyType) + "]]");
}

// Replays growth from the smallest size instead of taking the prime nearest to count. For 10
// entries it goes 3, then GetPrime(6) = 7, then GetPrime(14) = 17, whereas GetPrime(10) would give
// 11.
int32_t DictionaryBucketCount(int32_t count) {
  if (count <= 0) return 0;
  int32_t buckets = GetPrime(0);
  // Full buckets grow to the prime above twice the count at the next addition.
  for (int32_t held = buckets; held < count; held = buckets) buckets = GetPrime(2 * static_cast<int64_t>(held));
  return buckets;
}

// The dictionary keeps a bare pointer to comparer, so a comparer passed in must live as long as
// doc's tree. Repeated keys are not detected.
ClassObject* NewDictionary(Document& doc, const MemberType& keyType, const MemberType& valueType,
                           std::vector<std::pair<Value, Value>> pairs, ClassObject* comparer) {
  std::string args = "[[" + QualifiedTypeName(keyType) + "],[" + QualifiedTypeName(valueType) + "]]";
  std::string pairType = "System.Collections.Generic.KeyValuePair`2" + args;
  if (!comparer) comparer = NewDefaultComparer(doc, keyType);

  ClassObject* dict = doc.NewClass("System.Collections.Generic.Dictionary`2" + args);
  int32_t count = static_cast<int32_t>(pairs.size());
  // Two pairs, for example, give Version 2 and HashSize 3.
  dict->Add("Version", count);
  dict->Add("Comparer", MemberType::ClassType(comparer->typeName), comparer);
  dict->Add("HashSize", DictionaryBucketCount(count));
  // An empty dictionary has no KeyValuePairs member at all and a HashSize of 0.
  if (!pairs.empty()) {
    std::vector<Value> items;
    items.reserve(pairs.size());
    for (auto& [key, value] : pairs) {
      ClassObject* kv = doc.NewClass(pairType);
      kv->isValueType = true;
      // The dictionary's own key and value types are declared, not ones derived from each value,
      // so every pair has the same member types even where a value is null.
      kv->Add("key", keyType, std::move(key));
      kv->Add("value", valueType, std::move(value));
      items.emplace_back(kv);
    }
    ArrayObject* array = doc.NewArray(MemberType::ClassType(pairType), std::move(items));
    dict->Add("KeyValuePairs", MemberType::ClassType(pairType + "[]"), array);
  }
  return dict;
}

bool IsDictionary(const ClassObject& obj) { return obj.typeName.starts_with(kDictionaryPrefix); }

// Returns pairs in array order. The values are copies, but any objects they refer to still belong
// to the document, which must outlive them.
std::vector<std::pair<Value, Value>> ReadDictionary(const ClassObject& dict) {
  if (!IsDictionary(dict)) throw FormatError("expected a dictionary, found an object of " + dict.typeName);
  std::vector<std::pair<Value, Value>> pairs;
  const Member* items = dict.Find("KeyValuePairs");
  if (!items || items->value.IsNull()) return pairs;
  const ArrayObject& array = items->value.AsArray();
  pairs.reserve(array.elements.size());
  for (const Value& e : array.elements) {
    // A null element, or one without key or value, throws FormatError.
    const ClassObject& kv = e.AsClass();
    pairs.emplace_back(kv.Get("key"), kv.Get("value"));
  }
  return pairs;
}

}  // namespace engine::nrbf
