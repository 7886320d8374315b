/*
 * Advances the receive window after each receive, from the length prefix to the body, and switches
 * buffers when the body needs another size.
 */
#include "net/transport/BlockReader.h"

#include "net/transport/NetHelper.h"

namespace Net::Tcp::Common {

using Net::Common::BufferManager;
using Net::Common::RecvContext;

void BlockReader::Initialize(RecvContext& e) { e.SetBuffer(0, 4); }

BlockReader::Result BlockReader::Received(RecvContext& e, int32_t& length) {
  const int n = e.BytesTransferred;
  if (n < e.Count) {
    // After 1 of the 4 length bytes the window is offset 1, count 3.
    e.SetBuffer(e.Offset + n, e.Count - n);
    return Result::More;
  }
  if (m_ReadState == ReadState::Body) return Result::Block;
  length = Helper::NetHelper::ToInt32(e.Buffer, 0);
  if (length < 1 || length > kMaxBlockLength) return Result::BadLength;
  if (static_cast<size_t>(length) == e.Buffer.size()) {
    e.SetBuffer(0, length);
  } else {
    // A pooled buffer goes back to the pool, since the block must fill its buffer exactly.
    BufferManager::Push(std::move(e.Buffer));
    e.SetBuffer(Bytes(static_cast<size_t>(length)), 0, length);
  }
  m_ReadState = ReadState::Body;
  return Result::More;
}

}  // namespace Net::Tcp::Common
