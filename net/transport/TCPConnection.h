#pragma once
// One established, encrypted connection: cuts the received stream into frames,
// decodes them in order for its handler, and sends framed messages in order.
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "net/transport/AesEncryptor.h"
#include "net/transport/IConnection.h"
#include "net/transport/IOCPConn.h"
#include "net/transport/IPack.h"

namespace Net::Tcp::Common {

class TCPConnection : public Net::Common::IConnection,
                      public IIOCP,
                      public std::enable_shared_from_this<TCPConnection> {
 public:
  using CloseFunc = std::function<void(const std::shared_ptr<Net::Common::IConnection>&)>;
  using PushFunc = std::function<void(const Bytes& buffer, int offset, int size)>;
  enum class SplitResult { Ok, BadLength };

  // kiv is the session key: key and initial counter of both keystreams. The two
  // directions thus run on the same keystream; the peer decrypts exactly that, so it stays.
  TCPConnection(std::shared_ptr<AsyncSocket> sock, std::shared_ptr<Net::Common::IHandlerMessage> handler,
                std::shared_ptr<Net::Common::IPack> pack, CloseFunc close, const Bytes& kiv, uint8_t cccflag);

  void Close() override;
  void Initialize() override;
  void Send(const Bytes& buffer) override;
  std::shared_ptr<Net::Common::IHandlerMessage> Handler() const override;
  asio::ip::tcp::endpoint EndPoint() const override { return m_EndPoint; }
  std::shared_ptr<AsyncSocket> Socket() override;
  void IOCPInitialize(Net::Common::RecvContext& e) override;
  bool IOCPReceived(Net::Common::RecvContext& e) override;
  void IOCPClose() override;
  std::shared_ptr<Net::Common::IPack> Pack() const { return m_Pack; }
  bool Running() const { return m_Running.load(); }

  // Cuts the bytes held in e (the rest of earlier receives, then transferred new
  // ones) into frames for push, keeps an incomplete tail at the buffer's start
  // (growing a full buffer, at most to the frame's size) and sets the window after it.
  // A frame length outside [minLength, maxLength] stops it: BadLength, with the
  // length in badLength.
  static SplitResult SplitPack(Net::Common::RecvContext& e, int transferred, int minLength, int maxLength,
                               const PushFunc& push, int32_t& badLength);

 private:
  void PushPack(const Bytes& buffer, int offset, int size);
  // The rest of a started frame must arrive within the exchange time limit.
  void WatchFrame(int64_t startNs);
  void CheckFrameFrom(int64_t startNs);
  void OnFrameCheck();
  void StartWriteLocked(const std::shared_ptr<AsyncSocket>& sock);
  void OnWritten(const asio::error_code& ec);

  const asio::ip::tcp::endpoint m_EndPoint;
  const std::shared_ptr<Net::Common::IPack> m_Pack;
  const uint8_t m_CCCFlag;

  mutable std::mutex m_StateLock;  // guards the fields below up to m_SendLock
  std::shared_ptr<AsyncSocket> m_Socket;
  std::shared_ptr<Net::Common::IHandlerMessage> m_Handler;
  CloseFunc m_Close;
  bool m_Initialized = false;
  bool m_Closed = false;
  std::atomic<bool> m_Running{false};

  // Receive path only: one receive outstanding at a time.
  Crypto::AesDecryptor m_AesDecryptor;
  int m_RecvIdx = 0;
  static constexpr int64_t kNoFrame = std::numeric_limits<int64_t>::min();
  std::atomic<int64_t> m_FrameStartNs{kNoFrame};  // when the frame in progress began
  std::atomic<bool> m_FrameWatched{false};

  std::mutex m_SendLock;  // encoding, the send index, the keystream and the write queue
  Crypto::AesEncryptor m_AesEncryptor;
  int m_SendIdx = 0;
  std::deque<Bytes> m_WriteQueue;
  size_t m_QueuedBytes = 0;  // queued and in flight
  bool m_Writing = false;  // one write in flight
  std::vector<Bytes> m_InFlight;
  std::vector<asio::const_buffer> m_InFlightBuffers;
};

}  // namespace Net::Tcp::Common
