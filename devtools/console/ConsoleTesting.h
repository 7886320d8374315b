#pragma once
// Set-up shared by the console tests: the debugger started with the setting on
// (records read back from the in-process queue), a script host with an empty
// root script, a package folder, and every console state at its start.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devtools/console/GmLuaUIShell.h"
#include "devtools/console/KDBEditorShellRemote.h"
#include "core/log/LogTesting.h"
#include "core/script/LuaHost.h"
#include "net/transport/TransportSettings.h"
#include "testing/ScriptHost.h"

namespace KXW::Debugger::testing {

struct ConsoleFixture : LogFixture {
  std::filesystem::path packageDir;

  void SetUp() override {
    LogFixture::SetUp();
    packageDir = dataDir / "package";
    std::filesystem::create_directories(packageDir);
    engine::Application::SetPackagePath(packageDir.string());
    ResetConsole();
    testing_fixtures::StartScriptHost();
  }

  void TearDown() override {
    LuaHost::ResetForTests();
    LogFixture::TearDown();
    ResetConsole();
  }

  static void ResetConsole() {
    KDBEditorShellRemote::ResetForTests();
    GmLuaUIShell::ResetForTests();
    Net::TransportSettings::ResetForTests();
  }

  void WritePackageFile(const std::string& name, const std::string& text) const {
    std::ofstream(packageDir / name, std::ios::binary) << text;
  }

  // Messages of the records logged since the last call, with their types.
  static std::vector<std::pair<KDBLogType, std::string>> TakeLogged() {
    std::vector<std::pair<KDBLogType, std::string>> out;
    for (auto& r : TakeRecords()) out.emplace_back(r.Type, r.Message);
    return out;
  }
};

}  // namespace KXW::Debugger::testing
