// kxw-ar-push: the desktop side of live asset replacement. Pushes image files
// to a running game, sets them as its match list and asks it to re-apply,
// printing every answer until the game has handled all of it.
//   kxw-ar-push [--host 127.0.0.1] [--port 16386] [--no-apply] file...
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "devtools/assets_replace/Transport.h"
#include "engine/runtime/Log.h"
#include "tools/kxw-ar-push/ToolHandler.h"

namespace {

using namespace KXW::AssetsReplace;

constexpr const char* kUsage =
    "usage: kxw-ar-push [--host ADDRESS] [--port PORT] [--no-apply] FILE...\n"
    "  pushes the image files to a running game, sets them as its match list and asks it to re-apply\n"
    "  --host ADDRESS  the game's address (default 127.0.0.1)\n"
    "  --port PORT     the game's port (default 16386)\n"
    "  --no-apply      push and set the match list only\n";

// Exit code 2 stands for wrong arguments; failures to connect, read or get an answer return 1.
int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps engine log lines out of the printed answers.
  engine::Log::SetConsoleEcho(false);
  std::string host = "127.0.0.1";
  int port = 16386;
  bool apply = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An option that needs a value but comes last fails the i + 1 test, falls through to the "--"
    // test and ends in the usage text.
    if (a == "--host" && i + 1 < argc) host = argv[++i];
    else if (a == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
    else if (a == "--no-apply") apply = false;
    else if (a.rfind("--", 0) == 0) return Usage();
    else files.push_back(a);
  }
  // atoi gives 0 for text that is no number, so "--port abc" is refused here too.
  if (files.empty() || port <= 0 || port > 65535) return Usage();

  auto handler = std::make_shared<ToolHandler>();
  auto client = Client::Create(handler);
  try {
    client->Connect(host, port, false);
  } catch (const std::exception& e) {
    std::cerr << "kxw-ar-push: cannot connect to " << host << ":" << port << ": " << e.what() << "\n";
    return 1;
  }
  std::string names;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "kxw-ar-push: cannot read " << path << "\n";
      return 1;
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path. "img/a.png" becomes "a.png".
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The header is text and the raw file bytes follow it directly, as in "$$ a.png W " and then
    // the image.
    std::string frame = "$$ ";
    frame += name;
    frame += " W ";
    frame.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    handler->Send(frame);
    if (!names.empty()) names += " ";
    names += name;
  }
  // The names are joined by single spaces, so two files give "$W a.png b.png".
  std::string match = "$W ";
  match += names;
  handler->Send(match);
  if (apply) handler->Send("$A");
  // The game answers "$" last, once it has run everything before it.
  handler->Send("$");
  // Compared as a whole text, so it must equal the game's reply exactly, or the wait runs to its
  // limit.
  const std::string fence = "<C>File Command [$] invalid!";
  // Kept outside the predicate, which gets the full list again at each wake-up: after two printed
  // answers the next run starts at index 2. The fence itself is not printed.
  size_t shown = 0;
  bool done = handler->WaitFor(
      [&](const std::vector<Bytes>& frames) {
        for (; shown < frames.size(); ++shown) {
          std::string text(frames[shown].begin(), frames[shown].end());
          if (text == fence) return true;
          std::cout << text << "\n";
        }
        return false;
      },
      std::chrono::seconds(30));
  std::cout.flush();
  // Closed before the result is judged, so both outcomes end the connection.
  client->Close("");
  if (!done) {
    std::cerr << "kxw-ar-push: the game did not answer within 30 s\n";
    return 1;
  }
  return 0;
}
