// Any bytes as a command from a desktop tool, run over a temporary cache
// folder: answers and files inside the folder, never a crash or a file outside.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "devtools/assets_replace/ARShell.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::TempFolder* root = [] {
    engine::Log::SetConsoleEcho(false);
    auto* t = new engine::TempFolder("kxw-fuzz-ar");
    std::filesystem::create_directories(t->Path() + "/data");
    engine::Application::SetPersistentDataPath(t->Path() + "/data");
    return t;
  }();
  KXW::AssetsReplace::ARShell::OnRecvData(std::span(data, size));
  // Nothing may land beside the data folder.
  for (const auto& e : std::filesystem::directory_iterator(root->Path()))
    if (e.path().filename() != "data") __builtin_trap();
  return 0;
}
