// Any bytes as the answers of the web services: the sign-in answers (anonymous
// and not), the account list, the account link, the transfer answer and the
// translations. Each reader gives a record or nothing, with a reason when it
// refuses, and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/DataTransferManager.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/TranslationMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool anonymous : {false, true}) {
    std::string error;
    auto answer = KXW::SDKAuth::ReadAuthResponse(text, anonymous, error);
    if (!answer && error.empty()) std::abort();
  }
  (void)KXW::SDKAuth::ReadAccountsItem(text);
  bool isObject = false;
  (void)KXW::SDKAuth::ReadAccountLinkResItem(text, isObject);
  (void)KXW::ReadResponseJson(text);
  (void)KXW::ReadTranslations(text);
  return 0;
}
