/*
 * Holds a bank's bytes in an aligned heap block between load and unload: AllocateAlignedBuffer
 * fills it, and Unload frees it once the sound engine agrees.
 */
#include "audio/MemoryBankInfo.h"

#include <cstring>
#include <limits>
#include <new>

#include "audio/SoundEngine.h"

namespace KXW::Wwise {

uint32_t MemoryBankInfo::AllocateAlignedBuffer(const std::vector<uint8_t>& bytes) {
  // The size is returned in 32 bits, with 0 meaning failure, so empty and larger inputs are turned
  // away.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return 0;
  auto* p = static_cast<uint8_t*>(
      ::operator new[](bytes.size(), std::align_val_t{AK_BANK_PLATFORM_DATA_ALIGNMENT}, std::nothrow));
  if (!p) return 0;
  std::memcpy(p, bytes.data(), bytes.size());
  ms_pinnedArray.reset(p);
  ms_pInMemoryBankPtr = p;
  return static_cast<uint32_t>(bytes.size());
}

void MemoryBankInfo::Unload() {
  if (!ms_pInMemoryBankPtr) return;
  if (ISoundEngine::Current().UnloadBank(ms_bankID, ms_pInMemoryBankPtr) == AKRESULT::AK_Success) {
    ms_pinnedArray.reset();
    ms_pInMemoryBankPtr = nullptr;
  }
}

}  // namespace KXW::Wwise
