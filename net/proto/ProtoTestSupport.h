/*
 * Puts the static state of the parser, manager and loggers into a known condition around each
 * test. SetUp starts a LogCapture and then installs a text loader that answers from `files`.
 * InitWith fills that map before it runs Init, so the loader can serve the texts by path. Tests
 * then read the result through Msg and Field, and the log through LogTexts. As this state is
 * shared by the process, two live fixtures would disturb each other.
 */
#pragma once
// Shared set-up of the protocol tests: a clean manager, protocol texts served
// from memory, and the log records that D and the engine log produced.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBOutputer.h"
#include "engine/runtime/Log.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"

namespace Google::Protobuf::testing {

using LogType = KXW::Debugger::KDBLogNode::KDBLogType;

struct LogLine {
  LogType type;
  std::string text;
};

// Collects D's records through the in-process console queue, and the engine
// log's own lines.
class LogCapture {
 public:
  LogCapture() {
    using KXW::Debugger::KDBOutputer;
    KDBOutputer::ResetForTests();
    KDBOutputer::GetInstance().mEditorShellLocal = std::make_unique<KXW::Debugger::KDBEditorShellLocal>();
    KDBOutputer::mIsInis = true;
    // The queue is reached statically and can outlive a capture, so leftovers are drained here;
    // otherwise the first Take would return them.
    while (KXW::Debugger::KDBEditorShellLocal::GetMessage()) {
    }
    engine::Log::SetConsoleEcho(false);
    // The handler may run on other threads, hence the lock, and it keeps `this`, so the destructor
    // must remove it before the members go.
    mHandler = engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(mMutex);
      mEngine.push_back({t, m});
    });
  }
  ~LogCapture() {
    engine::Log::RemoveHandler(mHandler);
    KXW::Debugger::KDBOutputer::ResetForTests();
  }

  // D's records since the last call.
  std::vector<LogLine> Take() {
    std::vector<LogLine> out;
    while (auto r = KXW::Debugger::KDBEditorShellLocal::GetMessage()) out.push_back({r->Type, r->Message});
    return out;
  }
  // The engine log's lines since the last call.
  std::vector<std::pair<engine::LogType, std::string>> TakeEngine() {
    std::lock_guard lock(mMutex);
    return std::exchange(mEngine, {});
  }
  static std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
  }

 private:
  int mHandler = 0;
  std::mutex mMutex;
  std::vector<std::pair<engine::LogType, std::string>> mEngine;
};

struct ProtoFixture : ::testing::Test {
  std::map<std::string, std::string> files;  // asset path -> text
  std::vector<std::string> loadedPaths;
  std::unique_ptr<LogCapture> logs;

  void SetUp() override {
    // Capture starts before Reset, so records made during the reset are caught too.
    logs = std::make_unique<LogCapture>();
    Reset();
  }
  // A fresh manager whose texts come from `files`.
  void Reset() {
    ProtoMgr::ResetForTests();
    files.clear();
    loadedPaths.clear();
    // The map is read at call time, so texts added to `files` after Reset are found.
    ProtoParser::SetTextLoader([this](const std::string& path) -> std::optional<std::string> {
      // Recorded before the lookup, so a missing file's path is listed too, and a repeated load
      // appears twice.
      loadedPaths.push_back(path);
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    logs.reset();
    ProtoMgr::ResetForTests();
    IProtoMgr::ResetForTests();
  }

  // One initialisation over texts given in order as (name, text).
  void InitWith(const std::vector<std::pair<std::string, std::string>>& texts, const std::string& folder = "proto") {
    std::vector<std::string> names;
    for (const auto& [name, text] : texts) {
      // "proto" and "proto/" both give the key "proto/a.proto". A repeated name keeps only its
      // last text but is still passed to Init twice.
      files[(folder.ends_with('/') ? folder : folder + "/") + name] = text;
      names.push_back(name);
    }
    ProtoMgr().Init(folder, "msgid", names);
  }
  void InitWith(const std::string& text) { InitWith({{"a.proto", text}}); }

  static const ProtoMessage& Msg(const std::string& name) {
    ProtoStructBase* d = ProtoMgr::MessageMap().Find(name);
    if (!d || !d->AsMessage()) throw std::runtime_error("no message " + name);
    return *d->AsMessage();
  }
  static const ProtoField& Field(const std::string& msg, const std::string& field) {
    for (const ProtoField* f : Msg(msg).FieldMap.Ordered())
      if (f->Name == field) return *f;
    throw std::runtime_error("no field " + msg + "." + field);
  }
  static std::vector<std::string> FieldOrder(const std::string& msg) {
    std::vector<std::string> out;
    for (const ProtoField* f : Msg(msg).FieldMap.Ordered()) out.push_back(f->Name);
    return out;
  }
  // This empties the queue, so keep the result and pass it to several Logged checks.
  std::vector<std::string> LogTexts() { return LogCapture::Texts(logs->Take()); }
  bool Logged(const std::vector<std::string>& texts, const std::string& text) {
    // The whole text must match; a substring doesn't count.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

}  // namespace Google::Protobuf::testing
