// Any bytes as the identity, Kinesis and error answers of the cloud services:
// a value or a CloudError, and a text for the response log, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/analytics/cloud/CloudProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace KXW::Cloud;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)ReadGetIdAnswer(text);
  } catch (const CloudError&) {
  }
  try {
    (void)ReadCredentialsAnswer(text);
  } catch (const CloudError&) {
  }
  try {
    (void)ReadPutRecordAnswer(text);
  } catch (const CloudError&) {
  }
  (void)ReadErrorAnswer(text, 400);
  (void)RedactedIdentityAnswer(text);
  return 0;
}
