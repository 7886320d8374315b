/*
 * Keeps log records in one locked, process-wide queue. Output appends copies and GetMessage takes
 * the oldest, so every instance and the static readers share the same records. Release empties the
 * queue but leaves it usable.
 */
#include "core/log/KDBEditorShellLocal.h"

#include <deque>
#include <mutex>

namespace KXW::Debugger {
namespace {

struct Queue {
  std::mutex mutex;
  std::deque<KDBLogNode> records;
};

Queue& mQueue() {
  static Queue* q = new Queue();  // outlives late loggers at exit
  return *q;
}

}  // namespace

void KDBEditorShellLocal::Output(const KDBLogNode& record) {
  auto& q = mQueue();
  std::lock_guard lock(q.mutex);
  q.records.push_back(record);
}

void KDBEditorShellLocal::Release() {
  auto& q = mQueue();
  std::lock_guard lock(q.mutex);
  q.records.clear();
}

std::optional<KDBLogNode> KDBEditorShellLocal::GetMessage() {
  auto& q = mQueue();
  std::lock_guard lock(q.mutex);
  // An empty queue is a normal answer; front() on it would be undefined.
  if (q.records.empty()) return std::nullopt;
  KDBLogNode r = std::move(q.records.front());
  q.records.pop_front();
  return r;
}

int KDBEditorShellLocal::GetMessageCount() {
  auto& q = mQueue();
  std::lock_guard lock(q.mutex);
  return static_cast<int>(q.records.size());
}

}  // namespace KXW::Debugger
