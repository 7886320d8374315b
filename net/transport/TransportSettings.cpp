/*
 * Keeps the limits of the transport and its default RSA key pair in one process-wide object,
 * created on first use, behind static getters and setters. The numbers are independent atomics,
 * while the two key texts share a mutex and are handed out as copies. Setters store what they are
 * given without a range check, and a new value takes effect the next time somebody reads it.
 */
#include "net/transport/TransportSettings.h"

#include <atomic>
#include <mutex>

namespace Net {
namespace {

// The pair shipped with the build: a 1024-bit modulus, public exponent 65537.
const char* const kBuiltInRsaPub =
    "<RSAKeyValue><Modulus>1Mol+1S6zkiqkvUKdqxuZuOAwd9kzqkaCTzweTGLR+Rj1dDp52eM0b+aIvGzDgZAhV7lzybquDUmdq"
    "5VTaJU3vtQkI2RRRRqOot9606BtOF6uw+t8kJhWNAPF9iKpBigYD2gcGgi2BSqkPv5adLQgXHBZLYyjw7ryZWSM+QhIfc=</Modu"
    "lus><Exponent>AQAB</Exponent></RSAKeyValue>";

// The private half belongs to kBuiltInRsaPub: modulus and exponent are the same in both texts.
// Replace the two together, or a client using one default can no longer finish an exchange with a
// server using the other.
const char* const kBuiltInRsaKey =
    "<RSAKeyValue><Modulus>1Mol+1S6zkiqkvUKdqxuZuOAwd9kzqkaCTzweTGLR+Rj1dDp52eM0b+aIvGzDgZAhV7lzybquDUmdq"
    "5VTaJU3vtQkI2RRRRqOot9606BtOF6uw+t8kJhWNAPF9iKpBigYD2gcGgi2BSqkPv5adLQgXHBZLYyjw7ryZWSM+QhIfc=</Modu"
    "lus><Exponent>AQAB</Exponent><P>/HuuIt2qqblnZGnjxzmFRMxB9Mj7yrHVxmz+boJY1pSt4GfUg0nQ2Sj3/kI4yjz96fXw"
    "Sh6wcmFMz0kD8eH8Ww==</P><Q>18DtO8RlhDEVl9XN+JnEDhVrUH/5+mbmOftdEMof6IRVA/fqswCdbc1SF8QoDoPFw25B/z656"
    "VS+/LSCKeOTlQ==</Q><DP>T3hOc0L6OLnWxVBfFZIRVHpGOFoahs46z133J6l3dPMPV5bW2Qwe5Ht0s178qQtRkJaMr4fBWf8uQ"
    "gBlcXkECQ==</DP><DQ>PosIukimfPmVntw1xxkcAlEnOMDAgFwP5UL+qX1OXqLt2ial/JnzCP96CrWsPvjn/U0bCJjwX7lXW/4f"
    "tXDpOQ==</DQ><InverseQ>h8sYrW0qbdqAAHlSDg6ISZW/mfVsn3mo+i6JpkCF4oEyC0DQUqwFjOyEXeoygOXUrmFG52so21OZU"
    "9q7lFmwig==</InverseQ><D>QpzVrwwjPph47XBQSj5IgWUO1aI9SISfZezxyr67v1G7/x9bWdmMt8ynT/EiAG3snNPMVUD1kZz"
    "x4Y1JnvgGYQTutn5u27ycmJbS/+muqHUHbM3DN1dw98X5iFTXpXJtcceS/OWBvf1rRhaOMm01qE5kbnircMW5OSR1qsFiCSE=</D"
    "></RSAKeyValue>";

// A number can be swapped in one atomic step, but a std::string cannot be read while another
// thread assigns it, hence the separate lock for the texts.
struct TransportSettingsValues {
  std::atomic<int32_t> maxFrameLength{TransportSettings::kDefaultMaxFrameLength};
  std::atomic<int64_t> connectTimeoutMs{TransportSettings::kDefaultConnectTimeoutMs};
  std::atomic<int64_t> exchangeTimeoutMs{TransportSettings::kDefaultExchangeTimeoutMs};
  std::atomic<int64_t> maxQueuedSendBytes{TransportSettings::kDefaultMaxQueuedSendBytes};
  // Guards rsaPub and rsaKey; hold it for every read or write of either.
  std::mutex keyLock;
  std::string rsaPub = kBuiltInRsaPub;
  std::string rsaKey = kBuiltInRsaKey;
};

// The language makes the first call thread-safe, so threads may race to it and still get the same
// object.
TransportSettingsValues& TheTransportSettings() {
  static TransportSettingsValues* s = new TransportSettingsValues();  // never destroyed: socket threads may read it during exit
  return *s;
}

}  // namespace

// Relaxed order is enough, because the number stands alone and no other data is published through
// it. The other numeric getters follow the same pattern.
int32_t TransportSettings::MaxFrameLength() { return TheTransportSettings().maxFrameLength.load(std::memory_order_relaxed); }
void TransportSettings::SetMaxFrameLength(int32_t length) { TheTransportSettings().maxFrameLength.store(length); }

int64_t TransportSettings::ConnectTimeoutMs() { return TheTransportSettings().connectTimeoutMs.load(std::memory_order_relaxed); }
void TransportSettings::SetConnectTimeoutMs(int64_t ms) { TheTransportSettings().connectTimeoutMs.store(ms); }

int64_t TransportSettings::ExchangeTimeoutMs() { return TheTransportSettings().exchangeTimeoutMs.load(std::memory_order_relaxed); }
void TransportSettings::SetExchangeTimeoutMs(int64_t ms) { TheTransportSettings().exchangeTimeoutMs.store(ms); }

int64_t TransportSettings::MaxQueuedSendBytes() { return TheTransportSettings().maxQueuedSendBytes.load(std::memory_order_relaxed); }
void TransportSettings::SetMaxQueuedSendBytes(int64_t bytes) { TheTransportSettings().maxQueuedSendBytes.store(bytes); }

// The copy is made while the lock is held, so the caller's text stays intact when the pair is
// replaced later.
std::string TransportSettings::DefaultRsaPub() {
  std::lock_guard lock(TheTransportSettings().keyLock);
  return TheTransportSettings().rsaPub;
}

std::string TransportSettings::DefaultRsaKey() {
  std::lock_guard lock(TheTransportSettings().keyLock);
  return TheTransportSettings().rsaKey;
}

// Both halves change under one lock. The getters lock separately, though, so set the pair before
// anything that needs matching halves starts reading.
void TransportSettings::SetDefaultRsaKeyPair(const std::string& pub, const std::string& key) {
  std::lock_guard lock(TheTransportSettings().keyLock);
  TheTransportSettings().rsaPub = pub;
  TheTransportSettings().rsaKey = key;
}

// Does not take keyLock itself: SetDefaultRsaKeyPair does, and std::mutex must not be locked twice
// by one thread. A new setting needs a line here, or its value leaks from one test into the next.
void TransportSettings::ResetForTests() {
  auto& s = TheTransportSettings();
  s.maxFrameLength.store(kDefaultMaxFrameLength);
  s.connectTimeoutMs.store(kDefaultConnectTimeoutMs);
  s.exchangeTimeoutMs.store(kDefaultExchangeTimeoutMs);
  s.maxQueuedSendBytes.store(kDefaultMaxQueuedSendBytes);
  SetDefaultRsaKeyPair(kBuiltInRsaPub, kBuiltInRsaKey);
}

}  // namespace Net
