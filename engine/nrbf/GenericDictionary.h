#pragma once
// The serialised form of .NET's generic dictionary: a system class
// Dictionary`2[[key],[value]] with the members "Version", "Comparer",
// "HashSize" and "KeyValuePairs" (an array of KeyValuePair`2 values with
// "key" and "value"), pairs in enumeration order. A dictionary that never
// held an entry has no "KeyValuePairs".
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/nrbf/Document.h"

namespace engine::nrbf {

// The library name of the system's own types in qualified names.
inline constexpr std::string_view kSystemLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// "Type, Library" as generic arguments name a type: System.String for strings,
// System.Int32 and the like for primitives, the class with its library (the
// system library when it has none) for classes.
std::string QualifiedTypeName(const MemberType& type);

// The equality comparer that a dictionary with keys of keyType writes when it
// uses the default one. Dictionaries of one key type can share it.
ClassObject* NewDefaultComparer(Document& doc, const MemberType& keyType);

// A dictionary built by adding pairs in order to an empty one: "Version" counts
// the additions and "HashSize" is the bucket count that many additions give.
ClassObject* NewDictionary(Document& doc, const MemberType& keyType, const MemberType& valueType,
                           std::vector<std::pair<Value, Value>> pairs, ClassObject* comparer = nullptr);

// The bucket count of a dictionary after `count` additions to an empty one (0 before any).
int32_t DictionaryBucketCount(int32_t count);

bool IsDictionary(const ClassObject& obj);
// The pairs of a serialised dictionary; anything else raises FormatError.
std::vector<std::pair<Value, Value>> ReadDictionary(const ClassObject& dict);

}  // namespace engine::nrbf
