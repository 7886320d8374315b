#pragma once
// Lines of a text as a stream reader hands them out: split at LF, CR LF or
// CR; a terminator at the very end ends the last line without starting an
// empty one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KXW {

class Stream;

std::vector<std::string_view> SplitLines(std::string_view text);

// The rest of a stream as UTF-8 text, decoded by its byte-order mark;
// nothing when the stream cannot be read.
std::optional<std::string> ReadStreamText(Stream& stream);

}  // namespace KXW
