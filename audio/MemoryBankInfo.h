#pragma once
// One bank loaded from memory: its bytes at a fixed address aligned to 16
// bytes, owned until the sound engine lets them go.
#include <cstdint>
#include <memory>
#include <vector>

namespace KXW::Wwise {

class MemoryBankInfo {
 public:
  static constexpr uint32_t AK_BANK_PLATFORM_DATA_ALIGNMENT = 16;
  static constexpr uint32_t AK_BANK_PLATFORM_DATA_ALIGNMENT_MASK = 15;

  uint32_t ms_bankID = 0;
  const uint8_t* ms_pInMemoryBankPtr = nullptr;
  uint32_t uInMemoryBankSize = 0;  // 0: the buffer could not be prepared

  // Copies the bytes into an aligned buffer of our own; the size, or 0.
  uint32_t AllocateAlignedBuffer(const std::vector<uint8_t>& bytes);
  uint32_t Load(const std::vector<uint8_t>& bytes) { return uInMemoryBankSize = AllocateAlignedBuffer(bytes); }
  // Keeps the buffer when the sound engine refuses the unload.
  void Unload();
  bool HoldsBuffer() const { return ms_pinnedArray != nullptr; }

 private:
  struct AlignedFree {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{AK_BANK_PLATFORM_DATA_ALIGNMENT}); }
  };
  std::unique_ptr<uint8_t[], AlignedFree> ms_pinnedArray;
};

}  // namespace KXW::Wwise
