#pragma once
// Memory for small objects made in bulk that live about as long as each other:
// the scene objects, components and lists of a cloned tree, and the map's
// pooled tile records. They are cut from shared blocks in turn instead of each
// taking its own trip through the heap; a block is cut again once its last
// piece is freed.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class BlockArena {
 public:
  // Bigger or more strictly aligned pieces go to the heap on their own.
  static constexpr size_t kMaxPiece = 1024;
  static constexpr size_t kAlign = alignof(void*);

  static void* Allocate(size_t bytes, size_t align);
  static void Free(void* piece, size_t bytes, size_t align) noexcept;

  // While one lives on a thread, the lists made there are cut from the arena
  // too: the lists of a clone tree, made with it. Lists made or regrown
  // otherwise come from the heap; each remembers where it came from.
  class Cloning {
   public:
    Cloning();
    ~Cloning();
    Cloning(const Cloning&) = delete;
    Cloning& operator=(const Cloning&) = delete;
  };
  static bool IsCloning();
  static void* AllocateList(size_t bytes);
  static void FreeList(void* list, size_t bytes) noexcept;

  // Blocks holding pieces, or being cut.
  static size_t LiveBlocks();

 private:
  static void* Cut(size_t bytes);
};

// For std::allocate_shared: the object and its control block, cut from the arena.
template <class T>
struct ArenaAllocator {
  using value_type = T;
  ArenaAllocator() = default;
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(BlockArena::Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) noexcept { BlockArena::Free(p, n * sizeof(T), alignof(T)); }
  template <class U>
  bool operator==(const ArenaAllocator<U>&) const {
    return true;
  }
};

template <class T>
struct ListAllocator {
  static_assert(alignof(T) <= BlockArena::kAlign, "list items are cut at pointer alignment");
  using value_type = T;
  ListAllocator() = default;
  template <class U>
  ListAllocator(const ListAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(BlockArena::AllocateList(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { BlockArena::FreeList(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const ListAllocator<U>&) const {
    return true;
  }
};

// The component, child and root lists of scene objects and scenes.
template <class T>
using ObjectList = std::vector<std::shared_ptr<T>, ListAllocator<std::shared_ptr<T>>>;

template <class T, class... Args>
std::shared_ptr<T> MakeInArena(Args&&... args) {
  return std::allocate_shared<T>(ArenaAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace engine
