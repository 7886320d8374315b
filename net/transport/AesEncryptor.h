#pragma once
// One direction of a connection's cipher: AES-128 in counter mode whose key and
// initial counter are given; the keystream continues over the object's life.
#include "net/transport/CounterModeCryptoTransform.h"

namespace Crypto {

class AesEncryptor {
 public:
  AesEncryptor(const Net::Bytes& key, const Net::Bytes& iv);
  Net::Bytes Encrypt(const Net::Bytes& data);
  void Encrypt(const uint8_t* input, uint8_t* output, size_t count) { m_AesEncryptor.Transform(input, output, count); }

 private:
  Aes m_AesManager;
  CounterModeCryptoTransform m_AesEncryptor;
};

class AesDecryptor {
 public:
  AesDecryptor(const Net::Bytes& key, const Net::Bytes& iv);
  // A negative len means the whole array (with offset 0).
  Net::Bytes Decrypt(const Net::Bytes& data, int offset, int len);
  void Decrypt(const uint8_t* input, uint8_t* output, size_t count) { m_AesDecryptor.Transform(input, output, count); }

 private:
  Aes m_AesManager;
  CounterModeCryptoTransform m_AesDecryptor;
};

}  // namespace Crypto
