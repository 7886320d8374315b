#pragma once
// The debug setting and the developer switches read from the entrance answer.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugFlag {
 public:
  using Listener = std::function<void()>;
  using EntranceReader = std::function<std::string(const std::string& name)>;

  // The debugger runs only while this is on. It comes from the build (KXW_DEBUG_FLAG)
  // and does not change while the program runs; tests override it.
  static bool Debug();
  static void SetDebugForTests(bool on);
  static void ResetDebugForTests();

  static inline std::atomic<bool> Dev{false};
  static inline std::atomic<bool> DlcLocal{false};

  // Listeners raised at the end of Initilize. Adding and removing replace the
  // whole list, so any thread may do it while another raises.
  static int AddOnComplete(Listener listener);
  static void RemoveOnComplete(int id);

  // Reads "flag_debug" from the entrance answer and sets Dev and DlcLocal.
  static void Initilize();

  // Where Initilize reads entrance values; the entrance client installs it. Empty: every value is "".
  static void SetEntranceReader(EntranceReader reader);

  static void ResetForTests();
};
