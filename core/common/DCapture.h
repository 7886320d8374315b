#pragma once
// For tests: what went through D, read back in order. While one lives, D's
// records go to an in-process queue only (no files, no console).
#include <string>
#include <vector>

#include "core/log/D.h"
#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBOutputer.h"

namespace KXW::testing {

class DCapture {
 public:
  struct Record {
    Debugger::KDBLogType type;
    std::string message;
  };

  DCapture() {
    Reset();
    Debugger::KDBOutputer::GetInstance().mEditorShellLocal = std::make_unique<Debugger::KDBEditorShellLocal>();
    Debugger::KDBOutputer::mIsInis = true;
  }
  ~DCapture() { Reset(); }
  DCapture(const DCapture&) = delete;
  DCapture& operator=(const DCapture&) = delete;

  // The records since the last call.
  std::vector<Record> Take() {
    std::vector<Record> out;
    while (auto r = Debugger::KDBEditorShellLocal::GetMessage()) out.push_back({r->Type, r->Message});
    return out;
  }
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> out;
    for (auto& r : Take()) out.push_back(std::move(r.message));
    return out;
  }

 private:
  static void Reset() {
    while (Debugger::KDBEditorShellLocal::GetMessage()) {
    }
    Debugger::KDBOutputer::ResetForTests();
    D::ResetForTests();
  }
};

}  // namespace KXW::testing
