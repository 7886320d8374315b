#pragma once
// Tests: the game's tool server on a loopback port of the system's choice,
// desktop tools connected to it over TCP, and a fresh data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devtools/assets_replace/ARShell.h"
#include "devtools/assets_replace/AssetsReplace.h"
#include "devtools/assets_replace/DataHandler.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "tools/kxw-ar-push/ToolHandler.h"

namespace KXW::AssetsReplace::testing {

// Runs the shell's per-frame drain until pred holds (false after 20 s).
template <class Pred>
bool Pump(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ARShell::Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Tool {
  std::shared_ptr<ToolHandler> handler = std::make_shared<ToolHandler>();
  std::shared_ptr<Client> client = Client::Create(handler);

  void Connect(int port) { client->Connect("127.0.0.1", port, false); }
  void Send(const std::string& text) { handler->Send(text); }
  std::vector<std::string> Texts() const { return handler->Texts(); }
  // Pumps the shell until this tool holds n frames.
  bool Await(size_t n) {
    return Pump([&] { return handler->Frames().size() >= n; });
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::SetPersistentDataPath(data_.Path());
    AssetsReplace::ResetForTests();
    ARShell::NetServerPort = 0;
    ARShell::Init();
  }
  void TearDown() override {
    AssetsReplace::ResetForTests();
    ARShell::NetServerPort = 16386;
  }
  // Connects a tool and waits until the game has registered it.
  void Connect(Tool& tool) {
    const size_t before = DataHandler::HandlerCount();
    tool.Connect(ARShell::ServerPort());
    ASSERT_TRUE(Pump([&] { return DataHandler::HandlerCount() > before; }));
  }
  std::string CacheFile(const std::string& name) const { return data_ / (std::string("ARCache/") + name); }

  engine::TempFolder data_{"kxw-ar"};
};

// With one tool connected, which runs commands as the desktop tool does.
class ConnectedShell : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Connect(tool_);
  }
  // Sends the command, then "$" as a fence, and answers what came back before the fence's answer.
  std::vector<std::string> Run(const std::string& command) {
    const size_t before = tool_.Texts().size();
    tool_.Send(command);
    tool_.Send("$");
    const std::string fence = "<C>File Command [$] invalid!";
    EXPECT_TRUE(Pump([&] {
      auto t = tool_.Texts();
      return t.size() > before && t.back() == fence;
    }));
    auto t = tool_.Texts();
    return std::vector<std::string>(t.begin() + static_cast<long>(before), t.end() - 1);
  }
  // Lets what the game has sent so far reach the tool.
  void Settle() { Run(""); }

  Tool tool_;
};

}  // namespace KXW::AssetsReplace::testing
