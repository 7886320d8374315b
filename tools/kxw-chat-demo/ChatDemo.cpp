// `make chat-demo`: a loopback Prosody with a demo account, and the runner
// launched with a link that names the server and the account, so the sample's
// root script logs in through SDKChat.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/loopback/chat/ProsodyServer.h"

namespace {

// Ctrl-C and a kill are passed on to the runner, which ends its run and closes as at a frame limit;
// the server stops once it has.
volatile pid_t runner = 0;
void PassOn(int signal) {
  if (runner > 0) kill(runner, signal);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: kxw-chat-demo RUNNER PACKAGE [runner options...]\n"
      "  starts a loopback Prosody with a demo account and runs RUNNER on PACKAGE logged in to it\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("%s", kUsage);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "%s", kUsage);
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
    runner = pid;
    struct sigaction passOn {};
    passOn.sa_handler = &PassOn;
    sigemptyset(&passOn.sa_mask);
    sigaction(SIGINT, &passOn, nullptr);
    sigaction(SIGTERM, &passOn, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chat-demo: %s\n", e.what());
    return 1;
  }
}
