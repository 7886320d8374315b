// The key-exchange reader: any bytes, received in any sizes, end in one block
// or a refused length; a block is then read as message 1 (server side) and as
// message 2 (client side), which accept it or log and refuse it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/Log.h"
#include "net/transport/AesKeyIVAes.h"
#include "net/transport/AesKeyIVRsa.h"
#include "net/transport/BlockReader.h"
#include "net/transport/TransportSettings.h"

using Net::Tcp::Common::BlockReader;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint32_t seed = data[0];
  const uint8_t* stream = data + 1;
  const size_t streamSize = size - 1;

  Net::Common::RecvContext e;
  Net::Common::BufferManager::Alloc(e);
  BlockReader reader;
  reader.Initialize(e);
  size_t pos = 0;
  while (pos < streamSize) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = std::min({static_cast<size_t>(1 + (seed >> 16) % 200), static_cast<size_t>(e.Count),
                                   streamSize - pos});
    if (static_cast<size_t>(e.Offset) + piece > e.Buffer.size()) std::abort();
    std::memcpy(e.Buffer.data() + e.Offset, stream + pos, piece);
    pos += piece;
    e.BytesTransferred = static_cast<int>(piece);
    int32_t length = 0;
    const auto r = reader.Received(e, length);
    if (r == BlockReader::Result::BadLength) return 0;
    if (r == BlockReader::Result::Block) {
      static const Net::Bytes kClientKey(16, 0x3C);
      static const std::string kKey = Net::TransportSettings::DefaultRsaKey();
      Net::Tcp::Common::AesKeyIVAes::ReadSessionKey(e.Buffer, kClientKey);
      Net::Tcp::Common::AesKeyIVRsa::ReadClientKey(e.Buffer, kKey);
      return 0;
    }
  }
  return 0;
}
