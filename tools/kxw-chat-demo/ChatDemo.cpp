// `make chat-demo`: a loopback Prosody with a demo account, and the runner
// launched with a link that names the server and the account, so the sample's
// root script logs in through SDKChat.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/loopback/chat/ProsodyServer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNNER PACKAGE [runner options...]\n", argv[0]);
    return 2;
  }
  using loopback::chat::ProsodyOptions;
  using loopback::chat::ProsodyServer;
  try {
    ProsodyOptions options;
    options.users = {{"demo", "demo-pw"}, {"friend", "friend-pw"}};
    options.muc = true;
    ProsodyServer server(options);
    const std::string data = server.Dir() + "/runner";
    std::filesystem::create_directories(data + "/chat");
    std::printf("chat-demo: Prosody for %s on 127.0.0.1:%d\n", server.Domain().c_str(), server.C2sPort());
    std::fflush(stdout);
    const std::string link = "chat_server=127.0.0.1&chat_port=" + std::to_string(server.C2sPort()) +
                             "&chat_user=demo@" + server.Domain() + "&chat_password=demo-pw&chat_path=" + data +
                             "/chat&chat_room=lobby@" + server.MucDomain();
    std::vector<std::string> args = {argv[1], "--package", argv[2], "--data", data, "--link", link};
    for (int i = 3; i < argc; ++i) args.emplace_back(argv[i]);
    pid_t pid = fork();
    if (pid == 0) {
      setenv("KXW_CHAT_CA_FILE", ProsodyServer::CaFile().c_str(), 1);
      std::vector<char*> raw;
      for (auto& a : args) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chat-demo: %s\n", e.what());
    return 1;
  }
}
