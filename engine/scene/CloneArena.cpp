#include "engine/scene/CloneArena.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace engine {
namespace {

// Small enough that a few long-lived pieces keep little memory from the heap,
// big enough for several clone trees of a map model.
constexpr size_t kBlockBytes = 8192;

struct Block {
  // Pieces not yet freed, and one more while the block is still being cut.
  std::atomic<uint32_t> live{1};
};

// Each piece is preceded by its block, to find it again when freed.
constexpr size_t kHeader = sizeof(Block*);
constexpr size_t kFirst = (sizeof(Block) + CloneArena::kAlign - 1) / CloneArena::kAlign * CloneArena::kAlign;

std::atomic<size_t> gLiveBlocks{0};

void Release(Block* b) noexcept {
  if (b->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    std::free(b);
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  }
}

// The block this thread cuts from.
struct Cutting {
  Block* block = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  ~Cutting() {
    if (block) Release(block);
  }
};
thread_local Cutting tCutting;
thread_local int tCloning = 0;

void* Alone(size_t bytes, size_t align) {
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes, std::align_val_t(align));
  return ::operator new(bytes);
}

}  // namespace

void* CloneArena::Allocate(size_t bytes, size_t align) {
  if (bytes > kMaxPiece || align > kAlign) return Alone(bytes, align);
  return Cut(bytes);
}

void* CloneArena::Cut(size_t bytes) {
  const size_t need = kHeader + (bytes + kAlign - 1) / kAlign * kAlign;
  Cutting& c = tCutting;
  if (!c.block || static_cast<size_t>(c.end - c.next) < need) {
    void* raw = std::malloc(kBlockBytes);
    if (!raw) throw std::bad_alloc();
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    if (c.block) Release(c.block);
    c.block = new (raw) Block;
    c.next = static_cast<char*>(raw) + kFirst;
    c.end = static_cast<char*>(raw) + kBlockBytes;
  }
  char* at = c.next;
  c.next += need;
  c.block->live.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<Block**>(at) = c.block;
  return at + kHeader;
}

void CloneArena::Free(void* piece, size_t bytes, size_t align) noexcept {
  if (bytes > kMaxPiece || align > kAlign) {
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete(piece, std::align_val_t(align));
    else ::operator delete(piece);
    return;
  }
  Release(*reinterpret_cast<Block**>(static_cast<char*>(piece) - kHeader));
}

CloneArena::Cloning::Cloning() { ++tCloning; }
CloneArena::Cloning::~Cloning() { --tCloning; }
bool CloneArena::IsCloning() { return tCloning > 0; }

// A list from the heap has no block in front of it.
void* CloneArena::AllocateList(size_t bytes) {
  if (tCloning > 0 && bytes <= kMaxPiece) return Cut(bytes);
  void* raw = std::malloc(kHeader + bytes);
  if (!raw) throw std::bad_alloc();
  *static_cast<Block**>(raw) = nullptr;
  return static_cast<char*>(raw) + kHeader;
}

void CloneArena::FreeList(void* list) noexcept {
  if (!list) return;
  char* header = static_cast<char*>(list) - kHeader;
  if (Block* b = *reinterpret_cast<Block**>(header)) Release(b);
  else std::free(header);
}

size_t CloneArena::LiveBlocks() { return gLiveBlocks.load(std::memory_order_relaxed); }

}  // namespace engine
