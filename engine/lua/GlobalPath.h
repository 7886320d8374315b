#pragma once
// Dotted paths from the globals ("KXW.ThreadMgr"), walked one part at a time.
#include <lua.hpp>

#include <string_view>

namespace engine::lua::detail {

enum class PathWalk {
  Read,     // nil where a part is missing or cannot be indexed; metamethods run
  Make,     // missing parts become new tables; metamethods run
  MakeRaw,  // as Make without metamethods, so it cannot raise
};

// Pushes the value at `path`, or with `toParent` the table that holds its last
// part. Pushes nil where a part on the way holds something other than a table
// (Read also indexes userdata). Read and Make can raise: call them protected.
void PushGlobalPath(lua_State* L, std::string_view path, PathWalk walk, bool toParent = false);

}  // namespace engine::lua::detail
