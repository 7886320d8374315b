/*
 * Runs the command server of the asset-replacement tool and carries out the byte commands it
 * receives. Init creates the server with DataHandler and starts it, and Release stops it.
 * OnRecvData passes each non-empty buffer to DoCommand, which picks the action by the second byte:
 * store a file, clear the caches, set the match list, refresh the scene objects or send a file
 * back. Replies and log lines leave through DataHandler. The file, list and cache commands catch
 * standard exceptions and report them as text.
 */
#include "devtools/assets_replace/ARShell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "devtools/assets_replace/AssetsLoader.h"
#include "devtools/assets_replace/AssetsReplace.h"
#include "devtools/assets_replace/DataHandler.h"
#include "devtools/assets_replace/Transport.h"

namespace KXW::AssetsReplace {

namespace {

std::string Utf8(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// True for an empty string as well. The characters are taken as unsigned because isspace is
// undefined for negative values.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto& p : parts) s += p;
  return s;
}

}  // namespace

void ARShell::Init() {
  auto server = Server::Create<DataHandler>(asio::ip::make_address(ListenAddress), NetServerPort);
  server->Start(1024);
  mServer = server;
  // Set last, so ServerPort gives 0 until the server has been created and started.
  ready_ = true;
}

void ARShell::Update() { DataHandler::Update(); }

void ARShell::Release() {
  // Cleared first, so ServerPort already gives 0 while the server stops. A second call finds no
  // server and does nothing more.
  ready_ = false;
  if (mServer) mServer->Stop();
  mServer.reset();
}

int ARShell::ServerPort() { return mServer && ready_ ? mServer->Port() : 0; }

bool ARShell::OnRecvData(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) DoCommand(bytes);
  // The same for every input, so the result does not tell whether a command worked.
  return false;
}

void ARShell::DoCommand(std::span<const uint8_t> b) {
  if (b.empty() || b[0] != '$') return;
  // A lone "$" yields 0 here and reaches the default case, where SendBack reports it as invalid.
  const uint8_t second = b.size() > 1 ? b[1] : 0;
  switch (second) {
    case '$':
      return StoreFile(b);
    case 'C':
      try {
        AssetsLoader::ClearCache();
        AssetsReplace::ClearCache();
      } catch (const std::exception& e) {
        Error(Joined({"Command ClearCache Exception: ", e.what()}));
      }
      return;
    case 'W':
      return SetMatchList(b);
    case 'A':
      return AssetsReplace::RefreshAllSceneObject();
    default:
      return SendBack(b);
  }
}

// Reads "$$ name mode data". For "$$ a.txt W hi" the scan stops at p = 8, the mode is at 9, a
// space at 10, and the content starts at 11. At least one byte of content is required.
void ARShell::StoreFile(std::span<const uint8_t> b) {
  try {
    const size_t len = b.size();
    size_t p = 3;
    while (p < len && p < 1024 && b[p] != ' ') ++p;
    const std::string name = p > 3 ? Utf8(b.subspan(3, p - 3)) : std::string();
    CommandOut(Joined({"DoCommand Send File: ", name, " i: ", std::to_string(p), " Length: ", std::to_string(len)}));
    const std::string fileName = AssetsLoader::FileNamePart(name);
    // The length test stands before the reads of b[p + 1] and b[p + 2], which would otherwise run
    // past the end of a short command.
    const bool valid = !IsBlank(name) && p + 3 < len && (b[p + 1] == 'W' || b[p + 1] == 'S') && b[p + 2] == ' ' &&
                       AssetsLoader::IsPlainFileName(fileName);
    if (!valid) return CommandOut("File Command invalid!");
    const auto content = b.subspan(p + 3);
    CommandOut(Joined({"DoCommand Send File: ", fileName, " size: ", std::to_string(content.size()), " mode: ",
                    std::string(1, static_cast<char>(b[p + 1]))}));
    std::string path = AssetsLoader::CacheDir();
    path += "/";
    path += fileName;
    std::error_code ec;
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // stop the write that follows.
    std::filesystem::remove(path, ec);
    if (AssetsLoader::WriteData(path, content, 0, content.size())) CommandOut("File Send Success!");
  } catch (const std::exception& e) {
    Error(Joined({"File Command invalid! Exception: ", e.what()}));
  }
}

// Names start at index 3 and are separated by spaces; repeats are dropped and the order of first
// appearance is kept, so "$W a b a" gives a and b.
void ARShell::SetMatchList(std::span<const uint8_t> b) {
  try {
    std::vector<std::string> names;
    auto add = [&](size_t from, size_t to) {
      std::string name = Utf8(b.subspan(from, to - from));
      if (std::find(names.begin(), names.end(), name) != names.end()) return;
      Log(Joined({"Recv FileName: ", name}));
      names.push_back(std::move(name));
    };
    size_t start = 3;
    for (size_t i = 3; i < b.size(); ++i) {
      if (b[i] != ' ') continue;
      add(start, i);
      start = i + 1;
    }
    // The last name has no space after it and is added here. A command without names leaves the
    // list empty, and that empty list is still passed on.
    if (start < b.size()) add(start, b.size());
    AssetsReplace::OnChangeMatchList(names);
  } catch (const std::exception& e) {
    Error(Joined({"File Command invalid! Exception: ", e.what()}));
  }
}

void ARShell::SendBack(std::span<const uint8_t> b) {
  const std::string text = Utf8(b);
  try {
    // The name starts at index 2, right after the command byte, as in "$ icon.png". The size test
    // keeps subspan within the buffer.
    std::string name = b.size() > 2 ? AssetsLoader::FileNamePart(Utf8(b.subspan(2))) : std::string();
    if (b.size() <= 2 || !AssetsLoader::IsPlainFileName(name)) {
      CommandOut(Joined({"File Command [", text, "] invalid!"}));
      return;
    }
    Error(Joined({"DoCommand Load File: ", name}));
    if (auto content = AssetsLoader::LoadDataFromFile(name)) {
      SendCommand(MakeFileSendCommand(name, *content));
      CommandOut(Joined({"File [", name, "] Load Success!"}));
    } else {
      CommandOut(Joined({"File [", name, "] Load Faild!"}));
    }
  } catch (const std::exception& e) {
    CommandOut(Joined({"File Command [", text, "] invalid! Exception: ", e.what()}));
  }
}

// Builds the form that StoreFile parses, with mode W: "a.txt" and "hi" give "$$ a.txt W hi". The
// content is appended as raw bytes, so it may hold spaces and zeros.
Bytes ARShell::MakeFileSendCommand(const std::string& name, std::span<const uint8_t> content) {
  std::string head = "$$ ";
  head += name;
  head += " W ";
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

void ARShell::SendCommand(std::span<const uint8_t> bytes) { DataHandler::SendCommand(bytes); }
void ARShell::CommandOut(const std::string& text) { DataHandler::CommandOut(text); }
void ARShell::Log(const std::string& text) { DataHandler::Log(text); }
void ARShell::Warning(const std::string& text) { DataHandler::Warning(text); }
void ARShell::Error(const std::string& text) { DataHandler::Error(text); }

}  // namespace KXW::AssetsReplace
