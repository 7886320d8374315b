/*
 * Runs one established connection: frames go out through an encrypted, bounded write queue and
 * come in through a receive buffer that is cut into frames, decoded and handed to the handler.
 * Initialize tells the handler first and then starts receiving; received bytes pass through
 * IOCPReceived, SplitPack and PushPack, while Send and OnWritten keep a single write in flight.
 * m_SendLock guards the queue and send index, m_StateLock the socket, handler and close callback;
 * where both are held, m_SendLock is taken first. Write errors, a bad length, an overfull queue
 * and an overdue frame lead to Close, which takes effect once.
 */
#include "net/transport/TCPConnection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "net/transport/DeadlineWatch.h"
#include "net/transport/Guarded.h"
#include "net/transport/NetHelper.h"
#include "net/transport/TransportSettings.h"

namespace Net::Tcp::Common {

using Net::Common::IHandlerMessage;
using Net::Common::RecvContext;

namespace {

// Send and receive indexes each run from 0 to 30 and start again at 0. They go into Encode and
// Decode, so both ends have to step alike.
constexpr int kIndexModulus = 31;
constexpr size_t kMaxFramesPerWrite = 64;

DeadlineWatch& Watch() { return DeadlineWatch::Transport(); }

std::string Text(const asio::ip::tcp::endpoint& ep) { return ep.address().to_string() + ":" + std::to_string(ep.port()); }

}  // namespace

// m_EndPoint reads sock before m_Socket's initializer moves it away, which relies on m_EndPoint
// being declared first in the class. Log lines still need the endpoint after Close has dropped the
// socket.
TCPConnection::TCPConnection(std::shared_ptr<AsyncSocket> sock, std::shared_ptr<IHandlerMessage> handler,
                             std::shared_ptr<Net::Common::IPack> pack, CloseFunc close, const Bytes& kiv,
                             uint8_t cccflag)
    : m_EndPoint(sock ? sock->RemoteEndPoint() : asio::ip::tcp::endpoint()),
      m_Pack(std::move(pack)),
      m_CCCFlag(cccflag),
      m_Socket(std::move(sock)),
      m_Handler(std::move(handler)),
      m_Close(std::move(close)),
      m_AesDecryptor(kiv, kiv),
      m_AesEncryptor(kiv, kiv) {}

std::shared_ptr<IHandlerMessage> TCPConnection::Handler() const {
  std::lock_guard lock(m_StateLock);
  return m_Handler;
}

std::shared_ptr<AsyncSocket> TCPConnection::Socket() {
  std::lock_guard lock(m_StateLock);
  return m_Socket;
}

void TCPConnection::Initialize() {
  std::shared_ptr<IHandlerMessage> handler;
  {
    std::lock_guard lock(m_StateLock);
    if (m_Initialized || m_Closed) return;
    m_Initialized = true;
    m_Running = true;
    handler = m_Handler;
  }
  auto self = shared_from_this();
  try {
    if (handler) {
      // Called without m_StateLock, since the handler may Send or Close from here and both take
      // it.
      handler->HandleInitialize(self);
      handler->HandleConnected(true);
    }
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TCPConnection.Initialize");
    Close();
    return;
  } catch (...) {
    engine::LogUnknownException("TCPConnection.Initialize");
    Close();
    return;
  }
  IOCPConn::Start(self);
}

void TCPConnection::Close() {
  std::shared_ptr<AsyncSocket> sock;
  CloseFunc close;
  std::shared_ptr<IHandlerMessage> handler;
  bool wasInitialized = false;
  {
    std::lock_guard lock(m_StateLock);
    if (m_Closed) return;
    m_Closed = true;
    m_Running = false;
    wasInitialized = m_Initialized;
    sock = std::move(m_Socket);
    close = std::move(m_Close);
    handler = std::move(m_Handler);
  }
  Watch().Remove(this);
  IOCPConn::Close(sock);
  // Callbacks run one by one; a throwing one is logged and the rest still run.
  if (close) Guarded("TCPConnection close callback", [&] { close(weak_from_this().lock()); });
  // A handler that never heard HandleInitialize hears nothing of the close either.
  if (handler && wasInitialized) {
    Guarded("IHandlerMessage.HandleDisconnected", [&] { handler->HandleDisconnected(); });
    Guarded("IHandlerMessage.HandleClose", [&] { handler->HandleClose(); });
  }
}

void TCPConnection::Send(const Bytes& buffer) {
  const int64_t limit = Net::TransportSettings::MaxQueuedSendBytes();
  try {
    {
      std::lock_guard lock(m_SendLock);
      // Only a closed connection has no socket; one not yet started may already send.
      auto sock = Socket();
      if (!sock) throw TransportError("Send on a closed connection");
      // Encoding, stepping the index and queueing share one hold of m_SendLock, so frames leave in
      // the order of their indexes even with several senders.
      Bytes frame = m_Pack->Encode(buffer, m_AesEncryptor, m_SendIdx, m_CCCFlag);
      m_SendIdx = (m_SendIdx + 1) % kIndexModulus;
      // m_QueuedBytes includes frames being written. With a limit of 1000 and 900 queued, a frame
      // of 100 is taken and one of 101 closes the connection; a limit of 0 or less turns the check
      // off.
      if (limit <= 0 || m_QueuedBytes + frame.size() <= static_cast<uint64_t>(limit)) {
        m_QueuedBytes += frame.size();
        m_WriteQueue.push_back(std::move(frame));
        if (!m_Writing) {
          m_Writing = true;
          StartWriteLocked(sock);
        }
        return;
      }
    }
    // A peer that does not read: closed before the line is logged, since the
    // line may itself be sent to this connection's peers.
    Close();
    engine::Log::Error("Send queue over " + std::to_string(limit) + " bytes, connection closed: " + Text(m_EndPoint));
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TCPConnection.Send");
    Close();
  }
}

void TCPConnection::StartWriteLocked(const std::shared_ptr<AsyncSocket>& sock) {
  m_InFlight.clear();
  m_InFlightBuffers.clear();
  while (!m_WriteQueue.empty() && m_InFlight.size() < kMaxFramesPerWrite) {
    m_InFlight.push_back(std::move(m_WriteQueue.front()));
    m_WriteQueue.pop_front();
  }
  for (const Bytes& frame : m_InFlight) m_InFlightBuffers.emplace_back(frame.data(), frame.size());
  // The buffers only point into m_InFlight. It must stay untouched until OnWritten, and the
  // captured self keeps it alive until then.
  sock->AsyncWrite(m_InFlightBuffers, [self = shared_from_this()](const asio::error_code& ec, size_t) {
    self->OnWritten(ec);
  });
}

void TCPConnection::OnWritten(const asio::error_code& ec) {
  try {
    if (ec) {
      if (m_Running) engine::Log::Exception("Send failed: " + ec.message());
      Close();
      return;
    }
    std::lock_guard lock(m_SendLock);
    for (const Bytes& frame : m_InFlight) m_QueuedBytes -= frame.size();
    m_InFlight.clear();
    auto sock = Socket();
    // Decided under m_SendLock: a frame queued by a Send is either seen here, or that Send finds
    // m_Writing false and starts the write itself.
    if (m_WriteQueue.empty() || !sock) {
      m_Writing = false;
      return;
    }
    StartWriteLocked(sock);
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TCPConnection.OnWritten");
    Close();
  }
}

void TCPConnection::IOCPInitialize(RecvContext&) {}

bool TCPConnection::IOCPReceived(RecvContext& e) {
  if (e.UserToken.get() != this) return false;
  int32_t badLength = 0;
  int frames = 0;
  const auto result = SplitPack(e, e.BytesTransferred, m_Pack->MinFrameLength(),
                                Net::TransportSettings::MaxFrameLength(),
                                [this, &frames](const Bytes& b, int offset, int size) {
                                  ++frames;
                                  PushPack(b, offset, size);
                                },
                                badLength);
  if (result == SplitResult::BadLength) {
    engine::Log::Error("Recv error len " + std::to_string(badLength));
    Close();
    return false;
  }
  // Offset now counts the bytes kept from an unfinished frame. A frame trickling in over several
  // receives keeps its first start time, so a slow sender cannot push the time-out back.
  if (e.Offset == 0) {
    m_FrameStartNs.store(kNoFrame);
  } else if (frames > 0 || m_FrameStartNs.load() == kNoFrame) {
    WatchFrame(engine::Clock::MonotonicNs());  // the held bytes begin a new frame
  }
  return m_Running;
}

void TCPConnection::WatchFrame(int64_t startNs) {
  m_FrameStartNs.store(startNs);
  CheckFrameFrom(startNs);
}

// One pending check per connection; a check that finds a later frame start than
// its own waits again, for that one.
void TCPConnection::CheckFrameFrom(int64_t startNs) {
  const int64_t limitMs = Net::TransportSettings::ExchangeTimeoutMs();
  if (limitMs <= 0 || m_FrameWatched.exchange(true)) return;
  std::weak_ptr<TCPConnection> weak = weak_from_this();
  Watch().Add(this, startNs + limitMs * 1'000'000, [weak] {
    if (auto self = weak.lock()) self->OnFrameCheck();
  });
}

void TCPConnection::OnFrameCheck() {
  // Cleared before the start time is read: a frame that begins at this moment is either seen by
  // the load or can add a check of its own.
  m_FrameWatched.store(false);
  const int64_t startNs = m_FrameStartNs.load();
  if (startNs == kNoFrame || !m_Running) return;
  const int64_t limitMs = Net::TransportSettings::ExchangeTimeoutMs();
  // With a limit of 5 s, a check for a frame begun at 0 s may find one begun at 3 s. Just 2 s have
  // passed, so it waits again, until 8 s.
  if (limitMs > 0 && engine::Clock::MonotonicNs() - startNs >= limitMs * 1'000'000) {
    engine::Log::Error("Recv time-out: a frame was not complete within " + std::to_string(limitMs) + " ms: " +
                       Text(m_EndPoint));
    Close();
    return;
  }
  CheckFrameFrom(startNs);
}

void TCPConnection::IOCPClose() { Close(); }

void TCPConnection::PushPack(const Bytes& buffer, int offset, int size) {
  // A handler may close the connection while earlier frames of the same buffer are handled; the
  // rest are then dropped.
  if (!m_Running) return;
  Bytes message = m_Pack->Decode(buffer, offset, size, m_AesDecryptor, m_RecvIdx);
  m_RecvIdx = (m_RecvIdx + 1) % kIndexModulus;
  if (auto handler = Handler()) handler->Handle(message);
}

TCPConnection::SplitResult TCPConnection::SplitPack(RecvContext& e, int transferred, int minLength, int maxLength,
                                                    const PushFunc& push, int32_t& badLength) {
  int held = e.Offset + transferred;
  int pos = 0;
  int32_t length = 0;
  // Exactly 4 bytes are a length without a body, left for the next receive. With 20 bytes held, a
  // length of 6 is pushed from 4 and pos becomes 10; a length of 10 there finds 6 bytes, so 10
  // bytes are kept and moved to the front.
  while (held - pos > 4) {
    length = Helper::NetHelper::ReadInt32(e.Buffer.data() + pos);
    if (length < minLength || length > maxLength) {
      badLength = length;
      return SplitResult::BadLength;
    }
    if (held - pos - 4 < length) break;
    push(e.Buffer, pos + 4, length);
    pos += 4 + length;
  }
  const int rest = held - pos;
  if (rest > 0 && pos > 0) std::memmove(e.Buffer.data(), e.Buffer.data() + pos, static_cast<size_t>(rest));
  if (static_cast<size_t>(rest) == e.Buffer.size()) {
    // A full buffer holds the start of a frame longer than it. It grows with the
    // bytes that actually arrive, at most to the frame's size: an announced
    // length alone allocates nothing.
    const size_t size = e.Buffer.size();
    // With 4 bytes or fewer, length is unset or belongs to an earlier frame, so one byte more is
    // asked for. Otherwise the unfinished frame is longer than the buffer, so needed exceeds size
    // and room is gained.
    const size_t needed = rest > 4 ? static_cast<size_t>(length) + 4 : size + 1;
    Bytes grown(std::max(Net::Common::BufferManager::kBufferSize, std::min(needed, 2 * size)));
    if (rest > 0) std::memcpy(grown.data(), e.Buffer.data(), static_cast<size_t>(rest));
    Net::Common::BufferManager::Push(std::move(e.Buffer));
    e.Buffer = std::move(grown);
  }
  e.SetBuffer(rest, static_cast<int>(e.Buffer.size()) - rest);
  return SplitResult::Ok;
}

}  // namespace Net::Tcp::Common
