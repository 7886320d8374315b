// Any text as a protocol text: the parse and the tag build end in descriptors,
// a failed text or a ProtoBuildError, never outside the text; every built
// field has the tag of its number and wire type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/runtime/Log.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"

using namespace Google::Protobuf;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProtoMgr::ResetForTests();
  ProtoParser::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    ProtoParser::BuildTag();
  } catch (const ProtoBuildError&) {
  }
  ProtoMgr::ParseIDMessageDef("");
  for (const ProtoStructBase* d : ProtoMgr::MessageMap().Ordered()) {
    (void)d->ToString();
    const ProtoMessage* m = d->AsMessage();
    if (!m) continue;
    for (const ProtoField* f : m->FieldMap.Ordered()) {
      uint32_t wire = f->LabelType == LabelType::LT_Repeated ? 2u : ProtoDescriptor::FieldWire(f->FieldType).value_or(99u);
      if (f->BindMsg != m || f->Tag != static_cast<uint32_t>(f->ID) * 8u + wire || m->FieldMap.Find(f->Tag) != f)
        std::abort();
    }
  }
  ProtoMgr().GetMsgidDef();
  ProtoMgr().GetEnumDef();
  return 0;
}
