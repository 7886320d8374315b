/*
 * Runs a typed console line as a Lua chunk and reports through two callbacks: OnInputLine rewrites
 * a leading grave, then Run picks the callback from what LuaMgr::DoString returns or throws.
 */
#include "devtools/console/LuaShell.h"

#include <exception>

#include "core/script/LuaMgr.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"

std::string LuaShell::RewriteGrave(const std::string& line) {
  if (line.empty() || line[0] != '`') return line;
  return engine::text::Format("print({0})", {engine::text::FormatArg(line.substr(1))});
}

void LuaShell::Run(const std::string& chunk, const std::function<void(const std::string&)>& onResult,
                   const std::function<void(const std::string&)>& onError) {
  std::string error;
  bool failed = false;
  try {
    if (!LuaMgr::DoString(chunk).empty()) onResult(kResultText);
  } catch (const std::exception& e) {
    error = e.what();
    failed = true;
  }
  // Uses the copied text, because what() dies with the exception; a std::exception thrown by
  // onResult lands here too.
  if (failed) onError(error);
}

bool LuaShell::OnInputLine(const std::string& line) {
  if (line.empty()) return false;
  Run(
      RewriteGrave(line), [](const std::string& r) { engine::Log::Info(r); },
      [](const std::string& e) { engine::Log::Exception(e); });
  return false;
}

