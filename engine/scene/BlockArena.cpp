#include "engine/scene/BlockArena.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

// GCC names the address sanitiser with a macro, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KXW_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KXW_ARENA_ASAN 1
#endif
#endif

#if defined(KXW_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace engine {
namespace {

// Small enough that a few long-lived pieces keep little memory, big enough for
// several clone trees of a map model.
constexpr size_t kBlockBytes = 8192;

// A block being cut counts this much above its pieces cut so far, so that
// cutting a piece needs no atomic step: the pieces are added when it closes.
constexpr uint32_t kOpen = 1u << 31;

struct Block {
  std::atomic<uint32_t> live{kOpen};
  Block* nextFree = nullptr;
};

// Each piece is preceded by its block, to find it again when freed.
constexpr size_t kHeader = sizeof(Block*);
constexpr size_t kFirst = (sizeof(Block) + BlockArena::kAlign - 1) / BlockArena::kAlign * BlockArena::kAlign;

// Freed blocks are kept for the next pieces. New ones come in slabs whose pages
// are all mapped at once, much cheaper than a page fault on the first touch of
// each; under the address sanitiser they come from the heap, and a kept block
// is poisoned until it is cut again, so that reads of freed pieces still show
// (and the leak checker, which reads no mapping of ours, sees what pieces hold).
#if defined(KXW_ARENA_ASAN)
constexpr bool kSlabs = false;
void Poison(void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr bool kSlabs = true;
void Poison(void*, size_t) {}
void Unpoison(void*, size_t) {}
#endif
constexpr size_t kSlabBytes = size_t{1} << 20;

struct Blocks {
  std::mutex lock;
  Block* free = nullptr;
  char* slab = nullptr;  // the rest of the newest slab
  char* slabEnd = nullptr;
  size_t inUse = 0;
  // Slabs mapped ahead by a thread of their own, so that a frame that makes
  // thousands of clones does not wait for the kernel to lay out their pages.
  std::vector<char*> ready;
  std::condition_variable wanted;
  bool mapping = false;
};
// Never destroyed: pieces are still freed during static destruction.
Blocks& TheBlocks() {
  static auto* blocks = new Blocks;
  return *blocks;
}

char* MapSlab() {
  void* m = mmap(nullptr, kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return m == MAP_FAILED ? nullptr : static_cast<char*>(m);
}

constexpr size_t kSlabsAhead = 2;

// Runs for the rest of the process: Blocks is never destroyed.
void MapAhead() {
  Blocks& b = TheBlocks();
  std::unique_lock g(b.lock);
  for (;;) {
    b.wanted.wait(g, [&b] { return b.ready.size() < kSlabsAhead; });
    g.unlock();
    char* slab = MapSlab();
    g.lock();
    if (!slab) return;  // out of memory: the cutting threads map their own and report it
    b.ready.push_back(slab);
  }
}

// Under b.lock.
char* NextSlab(Blocks& b) {
  if (!b.mapping) {
    b.mapping = true;
    try {
      std::thread(MapAhead).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the cutting threads map every slab themselves.
    }
  }
  char* slab = nullptr;
  if (!b.ready.empty()) {
    slab = b.ready.back();
    b.ready.pop_back();
  } else {
    slab = MapSlab();
  }
  b.wanted.notify_one();
  return slab;
}

Block* TakeBlock() {
  Blocks& b = TheBlocks();
  std::lock_guard g(b.lock);
  void* raw = nullptr;
  if (Block* f = b.free) {
    b.free = f->nextFree;
    f->~Block();
    Unpoison(f, kBlockBytes);
    raw = f;
  } else if (!kSlabs) {
    raw = std::malloc(kBlockBytes);
    if (!raw) throw std::bad_alloc();
  } else {
    if (b.slab == b.slabEnd) {
      char* slab = NextSlab(b);
      if (!slab) throw std::bad_alloc();
      b.slab = slab;
      b.slabEnd = slab + kSlabBytes;
    }
    raw = b.slab;
    b.slab += kBlockBytes;
  }
  ++b.inUse;
  return new (raw) Block;
}

void GiveBack(Block* block) noexcept {
  Blocks& b = TheBlocks();
  std::lock_guard g(b.lock);
  --b.inUse;
  block->nextFree = b.free;
  b.free = block;
  Poison(reinterpret_cast<char*>(block) + kFirst, kBlockBytes - kFirst);
}

void Release(Block* b, uint32_t count = 1) noexcept {
  if (b->live.fetch_sub(count, std::memory_order_acq_rel) == count) GiveBack(b);
}

// The block this thread cuts from.
struct Cutting {
  Block* block = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  uint32_t cut = 0;
  void Close() noexcept {
    if (block) Release(block, kOpen - cut);
    block = nullptr;
  }
  ~Cutting() { Close(); }
};
thread_local Cutting tCutting;
thread_local int tCloning = 0;

// A cut piece, from its header, is freed.
void Drop(char* header, size_t bytes) noexcept {
  Block* b = *reinterpret_cast<Block**>(header);
  Poison(header, kHeader + (bytes + BlockArena::kAlign - 1) / BlockArena::kAlign * BlockArena::kAlign);
  Release(b);
}

void* Alone(size_t bytes, size_t align) {
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes, std::align_val_t(align));
  return ::operator new(bytes);
}

}  // namespace

void* BlockArena::Allocate(size_t bytes, size_t align) {
  if (bytes > kMaxPiece || align > kAlign) return Alone(bytes, align);
  return Cut(bytes);
}

void* BlockArena::Cut(size_t bytes) {
  const size_t need = kHeader + (bytes + kAlign - 1) / kAlign * kAlign;
  Cutting& c = tCutting;
  if (!c.block || static_cast<size_t>(c.end - c.next) < need) {
    Block* b = TakeBlock();
    c.Close();
    c.block = b;
    c.cut = 0;
    c.next = reinterpret_cast<char*>(b) + kFirst;
    c.end = reinterpret_cast<char*>(b) + kBlockBytes;
  }
  char* at = c.next;
  c.next += need;
  ++c.cut;
  *reinterpret_cast<Block**>(at) = c.block;
  return at + kHeader;
}

void BlockArena::Free(void* piece, size_t bytes, size_t align) noexcept {
  if (bytes > kMaxPiece || align > kAlign) {
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete(piece, std::align_val_t(align));
    else ::operator delete(piece);
    return;
  }
  Drop(static_cast<char*>(piece) - kHeader, bytes);
}

BlockArena::Cloning::Cloning() { ++tCloning; }
BlockArena::Cloning::~Cloning() { --tCloning; }
bool BlockArena::IsCloning() { return tCloning > 0; }

// A list from the heap has no block in front of it.
void* BlockArena::AllocateList(size_t bytes) {
  if (tCloning > 0 && bytes <= kMaxPiece) return Cut(bytes);
  void* raw = std::malloc(kHeader + bytes);
  if (!raw) throw std::bad_alloc();
  *static_cast<Block**>(raw) = nullptr;
  return static_cast<char*>(raw) + kHeader;
}

void BlockArena::FreeList(void* list, size_t bytes) noexcept {
  if (!list) return;
  char* header = static_cast<char*>(list) - kHeader;
  if (*reinterpret_cast<Block**>(header)) Drop(header, bytes);
  else std::free(header);
}

size_t BlockArena::LiveBlocks() {
  Blocks& b = TheBlocks();
  std::lock_guard g(b.lock);
  return b.inUse;
}

}  // namespace engine
