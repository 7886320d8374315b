// Decoding of one received default-codec frame body: any bytes must end in a
// message or a TransportError, never outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/runtime/Log.h"
#include "net/transport/CPack.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  const int ridx = data[0] & 0x1F;
  const Net::Bytes key(data + 1, data + 17);
  const Net::Bytes body(data + 17, data + size);
  Crypto::AesDecryptor decryptor(key, key);
  Net::Common::CPack pack;
  try {
    const Net::Bytes message = pack.Decode(body, 0, static_cast<int>(body.size()), decryptor, ridx);
    if (!(body[0] & Net::Common::CPack::kZipFlag) && message.size() + 5 != body.size()) std::abort();
  } catch (const Net::TransportError&) {
  }
  return 0;
}
