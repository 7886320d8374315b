/*
 * Keeps a lock-protected stack of free 4096-byte buffers that receive loops borrow and give back.
 * Alloc and Free do this for a context, moving the buffer rather than copying it, so a buffer has
 * one owner at a time.
 */
#include "net/transport/BufferManager.h"

#include <mutex>
#include <vector>

namespace Net::Common {
namespace {

struct BufferManagerState {
  std::mutex lock;
  std::vector<Bytes> buffers;
};

BufferManagerState& TheBufferManager() {
  static BufferManagerState* pool = new BufferManagerState();  // never destroyed: receive loops may end during exit
  return *pool;
}

}  // namespace

Bytes BufferManager::Pop() {
  auto& s = TheBufferManager();
  {
    std::lock_guard lock(s.lock);
    if (!s.buffers.empty()) {
      // The bytes of the previous use remain, so only what a receive has written is meaningful.
      Bytes b = std::move(s.buffers.back());
      s.buffers.pop_back();
      return b;
    }
  }
  return Bytes(kBufferSize);
}

void BufferManager::Push(Bytes&& buffer) {
  if (buffer.size() != kBufferSize) return;
  auto& s = TheBufferManager();
  std::lock_guard lock(s.lock);
  s.buffers.push_back(std::move(buffer));
}

void BufferManager::Alloc(RecvContext& e) {
  e.SetBuffer(Pop(), 0, static_cast<int>(kBufferSize));
}

void BufferManager::Free(RecvContext& e) {
  Push(std::move(e.Buffer));
  // Push leaves a buffer of another size where it is, so the context must drop it here.
  e.Buffer = Bytes();
  e.SetBuffer(0, 0);
}

size_t BufferManager::Count() {
  auto& s = TheBufferManager();
  std::lock_guard lock(s.lock);
  return s.buffers.size();
}

}  // namespace Net::Common
