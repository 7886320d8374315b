// Outside answers through the entrance client: the entrance answer, the
// configuration and locate answers, the text that is logged, and resource
// versions. Nothing may escape; a stored answer must keep "gate_addr", and
// the logged text must not carry the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "boot/entrance/Entrance.h"
#include "boot/entrance/EntranceAnswer.h"
#include "boot/entrance/ResVersion.h"
#include "engine/io/Preferences.h"
#include "engine/runtime/Log.h"

using KXW::Entrance;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetConsoleEcho(false);
    engine::Log::SetLevel(-1);
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Preferences and listeners outlive a call: a gate_addr left by an earlier input could satisfy
  // the check below, and an old listener would write to locals that are gone.
  engine::Preferences::DeleteAll();
  bool told = false, ok = false;
  Entrance::OnEntrance.RemoveAll();
  Entrance::OnEntrance.Add([&](bool v) {
    told = true;
    ok = v;
  });
  Entrance::OnEntranceAck(text);
  // The listener has to run before OnEntranceAck returns, for refused answers too.
  if (!told) __builtin_trap();
  if (ok != Entrance::GetEntranceInfo("error_code").empty()) __builtin_trap();
  if (ok && !engine::Preferences::HasKey(Entrance::ToEntranceInfoKey("gate_addr"))) __builtin_trap();

  // With exceptions off, text that is not JSON parses to a discarded value, which is no object, so
  // the key check is skipped.
  const auto logged = nlohmann::ordered_json::parse(Entrance::ForLog(text), nullptr, false);
  if (logged.is_object() && (logged.contains("sign") || logged.contains("client_ip"))) __builtin_trap();

  if (auto servers = KXW::ReadAzoServers(text)) {
    for (const auto& s : *servers)
      if (s.empty()) __builtin_trap();
  }
  const KXW::LocatedEntrance located = KXW::ReadLocatedEntrance(text);
  if (located.url && (!located.isObject || located.url->rfind("https://", 0) != 0)) __builtin_trap();

  const KXW::ResVersion v = KXW::ResVersion::Parse(KXW::DottedPart(text));
  // Compares parsed values, not texts, so a version may print differently from the input.
  if (KXW::ResVersion::Parse(v.ToString()) != v) __builtin_trap();
  if (auto hash = KXW::HashPart(text); hash && KXW::IsHashText(*hash)) {
    if (hash->find('/') != std::string_view::npos || hash->find('.') != std::string_view::npos) __builtin_trap();
  }
  // The raw input becomes the local version, so a path built from it must not climb folders
  // through "..".
  Entrance::SetEntranceInfo("local_res_version", text);
  if (auto path = Entrance::GetCachedAMFPath(false)) {
    if (path->find("..") != std::string::npos) __builtin_trap();
  }
  (void)Entrance::GetAssetBundles_size(true, true);
  return 0;
}
