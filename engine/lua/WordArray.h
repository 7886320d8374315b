#pragma once
// An array of unsigned 64-bit words that C++ and scripts share and change in
// place: what one side writes, the other reads next. Scripts see it as
// "engine.WordArray": `New(n)`, `FromTable(t)`, `a[i]` from 1 (a Lua integer
// carries the word's bit pattern), `#a` and `a:ToTable()`; an index outside
// raises a Lua error.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lua/LuaRef.h"

struct lua_State;

namespace engine::lua {

class WordArray {
 public:
  explicit WordArray(size_t count) : words_(count) {}
  explicit WordArray(std::vector<uint64_t> words) : words_(std::move(words)) {}

  // The most words New makes (128 MiB): the bits of a grid of 32768 by 32768
  // tiles, far past a map's fog, and far from what would exhaust memory.
  static constexpr int64_t kMaxCount = int64_t{1} << 24;
  // A negative count, one above kMaxCount or an entry that is not an integer raises ArgumentError.
  static std::shared_ptr<WordArray> New(int64_t count);
  static std::shared_ptr<WordArray> FromTable(const LuaTable& table);
  // A new script table of the words, from 1.
  LuaTable ToTable(lua_State* L) const;

  size_t Count() const { return words_.size(); }
  uint64_t operator[](size_t i) const { return words_[i]; }
  uint64_t& operator[](size_t i) { return words_[i]; }
  const uint64_t* Data() const { return words_.data(); }
  uint64_t* Data() { return words_.data(); }

 private:
  std::vector<uint64_t> words_;
};

// Exports "engine.WordArray" (once).
void ExportWordArray();

}  // namespace engine::lua
