#pragma once
// Lines of a text as a stream reader hands them out: split at LF, CR LF or
// CR; a terminator at the very end ends the last line without starting an
// empty one.
#include <string_view>
#include <vector>

namespace KXW {

std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace KXW
