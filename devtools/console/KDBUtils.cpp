/*
 * Converts log records to and from the byte stream exchanged with the peer tool. Writing builds a
 * small object graph, the record with its traces and enum as nested objects, and serialises it
 * from the record. Reading goes through a binder that maps class names to functions, and the
 * record's function calls back into the binder for the traces.
 */
#include "devtools/console/KDBUtils.h"

#include "engine/nrbf/Writer.h"

namespace KXW::Debugger {

using engine::nrbf::ClassObject;
using engine::nrbf::DateTime;
using engine::nrbf::DateTimeKind;
using engine::nrbf::Document;
using engine::nrbf::MemberType;
using engine::nrbf::TypeBinder;

std::optional<std::vector<uint8_t>> KDBUtils::ObjToByteArr(const KDBLogNode* obj) {
  if (!obj) return std::nullopt;
  Document doc;
  ClassObject* node = doc.NewClass(kNodeClass, kLibrary);
  ClassObject* traces = doc.NewClass(kTracesClass, kLibrary);
  traces->Add("HostStackTrace", MemberType::String(), obj->StackTrace.HostStackTrace);
  traces->Add("LuaStackTrace", MemberType::String(), obj->StackTrace.LuaStackTrace);
  // The names are those a C# compiler gives the fields behind auto-properties. Readers match them
  // exactly, so they must equal the ones in MakeBinder.
  node->Add("<Time>k__BackingField", DateTime{obj->Time, DateTimeKind::Local});
  node->Add("<Type>k__BackingField", doc.NewEnum(kTypeClass, kLibrary, static_cast<int32_t>(obj->Type)));
  node->Add("<Message>k__BackingField", MemberType::String(), obj->Message);
  node->Add("<StackTrace>k__BackingField", traces);
  node->Add("<IsNative>k__BackingField", obj->IsNative);
  return engine::nrbf::Write(node);
}

namespace {

// A peer may write null for a text it does not have.
std::string TextOrEmpty(const ClassObject& c, const char* member) {
  const std::string* s = c.Get(member).AsStringOrNull();
  return s ? *s : std::string();
}

TypeBinder MakeBinder() {
  TypeBinder binder;
  binder.Bind<KDBLogNode::StackTraces>(KDBUtils::kTracesClass, [](const ClassObject& c, const TypeBinder&) {
    return KDBLogNode::StackTraces{TextOrEmpty(c, "HostStackTrace"), TextOrEmpty(c, "LuaStackTrace")};
  });
  binder.Bind<KDBLogNode>(KDBUtils::kNodeClass, [](const ClassObject& c, const TypeBinder& b) {
    KDBLogNode node;
    node.Time = c.Get("<Time>k__BackingField").AsDateTime().ticks;
    // The enum arrives as an object with one number, which is cast without a range check.
    node.Type = static_cast<KDBLogType>(c.Get("<Type>k__BackingField").AsClass().Get("value__").AsInt32());
    node.Message = TextOrEmpty(c, "<Message>k__BackingField");
    const auto& traces = c.Get("<StackTrace>k__BackingField");
    // A null here leaves the node's default, empty traces.
    if (!traces.IsNull()) node.StackTrace = b.Read<KDBLogNode::StackTraces>(traces);
    node.IsNative = c.Get("<IsNative>k__BackingField").AsBool();
    return node;
  });
  return binder;
}

}  // namespace

const TypeBinder& KDBUtils::UBinder() {
  // Built on the first call, which C++ makes thread-safe, and only read afterwards.
  static const TypeBinder binder = MakeBinder();
  return binder;
}

}  // namespace KXW::Debugger
