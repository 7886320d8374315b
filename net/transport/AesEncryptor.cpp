/*
 * Encrypts or decrypts a buffer in a single final-block call, using a transform that the
 * constructor sets up from key and iv.
 */
#include "net/transport/AesEncryptor.h"

namespace Crypto {

AesEncryptor::AesEncryptor(const Net::Bytes& key, const Net::Bytes& iv) : m_AesEncryptor(&m_AesManager, &key, &iv) {}

Net::Bytes AesEncryptor::Encrypt(const Net::Bytes& data) {
  return m_AesEncryptor.TransformFinalBlock(data, 0, static_cast<int>(data.size()));
}

AesDecryptor::AesDecryptor(const Net::Bytes& key, const Net::Bytes& iv) : m_AesDecryptor(&m_AesManager, &key, &iv) {}

Net::Bytes AesDecryptor::Decrypt(const Net::Bytes& data, int offset, int len) {
  // With offset 0, a negative len means the whole buffer; zero is passed on unchanged.
  if (len < 0) len = static_cast<int>(data.size());
  return m_AesDecryptor.TransformFinalBlock(data, offset, len);
}

}  // namespace Crypto
