#include "net/transport/TCPConnection.h"

#include <bit>
#include <cstring>
#include <string>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "net/transport/Guarded.h"
#include "net/transport/NetHelper.h"
#include "net/transport/TransportSettings.h"

namespace Net::Tcp::Common {

using Net::Common::IHandlerMessage;
using Net::Common::RecvContext;

namespace {

constexpr int kIndexModulus = 31;
constexpr size_t kMaxFramesPerWrite = 64;

}  // namespace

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
  try {
    std::lock_guard lock(m_SendLock);
    // Only a closed connection has no socket; one not yet started may already send.
    auto sock = Socket();
    if (!sock) throw TransportError("Send on a closed connection");
    Bytes frame = m_Pack->Encode(buffer, m_AesEncryptor, m_SendIdx, m_CCCFlag);
    m_SendIdx = (m_SendIdx + 1) % kIndexModulus;
    m_WriteQueue.push_back(std::move(frame));
    if (!m_Writing) {
      m_Writing = true;
      StartWriteLocked(sock);
    }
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
    m_InFlight.clear();
    auto sock = Socket();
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
  const auto result = SplitPack(e, e.BytesTransferred, m_Pack->MinFrameLength(),
                                Net::TransportSettings::MaxFrameLength(),
                                [this](const Bytes& b, int offset, int size) { PushPack(b, offset, size); }, badLength);
  if (result == SplitResult::BadLength) {
    engine::Log::Error("Recv error len " + std::to_string(badLength));
    Close();
    return false;
  }
  return m_Running;
}

void TCPConnection::IOCPClose() { Close(); }

void TCPConnection::PushPack(const Bytes& buffer, int offset, int size) {
  if (!m_Running) return;
  Bytes message = m_Pack->Decode(buffer, offset, size, m_AesDecryptor, m_RecvIdx);
  m_RecvIdx = (m_RecvIdx + 1) % kIndexModulus;
  if (auto handler = Handler()) handler->Handle(message);
}

TCPConnection::SplitResult TCPConnection::SplitPack(RecvContext& e, int transferred, int minLength, int maxLength,
                                                    const PushFunc& push, int32_t& badLength) {
  int held = e.Offset + transferred;
  int pos = 0;
  while (held - pos > 4) {
    const int32_t length = Helper::NetHelper::ReadInt32(e.Buffer.data() + pos);
    if (length < minLength || length > maxLength) {
      badLength = length;
      return SplitResult::BadLength;
    }
    if (held - pos - 4 < length) {
      const size_t needed = static_cast<size_t>(length) + 4;
      if (needed > e.Buffer.size()) {
        Bytes grown(std::bit_ceil(needed + 1));
        std::memcpy(grown.data(), e.Buffer.data() + pos, static_cast<size_t>(held - pos));
        held -= pos;
        pos = 0;
        e.Buffer = std::move(grown);
      }
      break;
    }
    push(e.Buffer, pos + 4, length);
    pos += 4 + length;
  }
  const int rest = held - pos;
  if (rest > 0 && pos > 0) std::memmove(e.Buffer.data(), e.Buffer.data() + pos, static_cast<size_t>(rest));
  e.SetBuffer(rest, static_cast<int>(e.Buffer.size()) - rest);
  return SplitResult::Ok;
}

}  // namespace Net::Tcp::Common
