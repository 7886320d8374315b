/*
 * Runs the receive loop by handing one pooled context from step to step. Start prepares it,
 * ProcessSend begins a receive, and the completion calls ProcessReceive, where the owner decides
 * whether to go round again. UserToken keeps the owner alive meanwhile. Errors and the end of the
 * stream pass through Close, which calls IOCPClose; an owner that returns false ends the loop
 * without that call.
 */
#include "net/transport/IOCPConn.h"

#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/Errors.h"
#include "net/transport/Guarded.h"

namespace Net::Tcp::Common {

using Net::Common::BufferManager;
using Net::Common::RecvContext;

namespace {

struct ContextPool {
  std::mutex lock;
  std::vector<std::shared_ptr<RecvContext>> free;
};

ContextPool& Pool() {
  static ContextPool* pool = new ContextPool();  // never destroyed: loops may end during exit
  return *pool;
}

}  // namespace

std::shared_ptr<RecvContext> IOCPConn::Pop() {
  std::shared_ptr<RecvContext> e;
  {
    auto& p = Pool();
    std::lock_guard lock(p.lock);
    if (!p.free.empty()) {
      e = std::move(p.free.back());
      p.free.pop_back();
    }
  }
  if (!e) e = std::make_shared<RecvContext>();
  BufferManager::Alloc(*e);
  e->UserToken.reset();
  e->BytesTransferred = 0;
  e->SocketError.clear();
  return e;
}

void IOCPConn::Push(std::shared_ptr<RecvContext> e) {
  // Dropping the owner first means that an idle context in the pool keeps no connection alive.
  e->UserToken.reset();
  BufferManager::Free(*e);
  auto& p = Pool();
  std::lock_guard lock(p.lock);
  p.free.push_back(std::move(e));
}

void IOCPConn::Start(std::shared_ptr<IIOCP> iOCP) {
  auto e = Pop();
  e->UserToken = iOCP;
  try {
    iOCP->IOCPInitialize(*e);
  } catch (const std::exception& ex) {
    engine::LogCaughtException(ex, "IOCPConn.Start");
    Close(std::move(e));
    return;
  }
  ProcessSend(std::move(e));
}

void IOCPConn::ProcessSend(std::shared_ptr<RecvContext> e) {
  if (e->SocketError) {
    Close(std::move(e));
    return;
  }
  auto sock = e->UserToken ? e->UserToken->Socket() : nullptr;
  if (!sock) {
    Close(std::move(e));
    return;
  }
  // Window and count are read beforehand because the lambda's capture empties e, possibly before
  // the other arguments are evaluated.
  uint8_t* window = e->Buffer.data() + e->Offset;
  const size_t count = static_cast<size_t>(e->Count);
  sock->AsyncReceive(window, count, [e = std::move(e)](const asio::error_code& ec, size_t n) mutable {
    e->SocketError = ec;
    e->BytesTransferred = static_cast<int>(n);
    ProcessReceive(std::move(e));
  });
}

void IOCPConn::ProcessReceive(std::shared_ptr<RecvContext> e) {
  try {
    if (e->SocketError || e->BytesTransferred == 0) {
      Close(std::move(e));
      return;
    }
    auto owner = e->UserToken;
    if (owner->IOCPReceived(*e)) {
      // Passed as a copy, so e is still set for the handlers below if starting the receive throws.
      ProcessSend(e);
    } else {
      e->UserToken.reset();  // the loop ends here; the context is dropped with it
    }
  } catch (const std::exception& ex) {
    // A bad frame or a failing handler ends this connection only.
    engine::LogCaughtException(ex, "IOCPConn.ProcessReceive");
    // e is empty if it was already moved into Close, and this test prevents a second close.
    if (e) Close(std::move(e));
  } catch (...) {
    engine::LogUnknownException("IOCPConn.ProcessReceive");
    if (e) Close(std::move(e));
  }
}

void IOCPConn::Close(const std::shared_ptr<AsyncSocket>& sock) {
  if (sock) sock->Close();
}

void IOCPConn::Close(std::shared_ptr<RecvContext> e) {
  // Taken out before Push, which clears UserToken; the local reference also keeps the owner alive
  // through IOCPClose.
  auto owner = std::move(e->UserToken);
  Push(std::move(e));
  if (!owner) return;
  Guarded("IOCPConn.Close", [&] { owner->IOCPClose(); });
}

}  // namespace Net::Tcp::Common
