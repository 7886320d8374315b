/*
 * Turns text, angles, bytes, files and clock readings into plain values for C++ callers and
 * scripts. Results depend on the arguments and on the engine's clock and file services, apart from
 * one counter that numbers unique names and is shared by all prefixes. Both text-map splitters run
 * through one template and differ in how they store a key. The pitch and step functions first
 * bring their angles into one turn, and the XML readers share a lookup that tells a missing
 * attribute from an empty one. Bad Base64 and an absent map are reported through D and give a zero
 * or empty result, whereas several other bad inputs throw.
 */
#include "core/common/Common.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include <pugixml.hpp>

#include "core/common/Regex.h"
#include "engine/io/File.h"
#include "engine/runtime/Clock.h"
#include "engine/text/Base64.h"
#include "engine/text/DateTime.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "engine/text/TextError.h"
#include "engine/text/Utf.h"

namespace KXW {
namespace {

constexpr int64_t kFirstSeqNum = 100000;
// The increment is neither atomic nor locked, so two threads could be handed the same number.
int64_t sSeqNum = kFirstSeqNum;  // main thread only

// The caller's add decides the key type and what a repeated key does. Splitting happens in UTF-16
// because the separators are UTF-16 units; keys and values go back to UTF-8 before add sees them.
template <class Map, class AddEntry>
Map SplitMap(std::string_view ssm, char16_t sep, char16_t kvSep, bool isTrim, AddEntry add) {
  Map map;
  const std::u16string text = engine::text::ToUtf16(ssm);
  // Keeps empty pieces: "a;;b" split at ';' gives "a", "" and "b". The views point into the text
  // passed in, so text must outlive them.
  auto pieces = [](std::u16string_view s, char16_t at) {
    std::vector<std::u16string_view> out;
    size_t start = 0;
    // Runs one step past the end so that the last piece, which no separator follows, is also
    // pushed.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == at) {
        out.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    }
    return out;
  };
  for (std::u16string_view piece : pieces(text, sep)) {
    auto parts = pieces(piece, kvSep);
    // An empty piece splits into one part, so doubled or trailing separators are harmless:
    // "a=1;;b=2;" yields just a and b.
    if (parts.size() < 2) continue;
    std::string key = engine::text::ToUtf8(parts[0]);
    // Parts after the second are dropped: with '=' as kvSep, "k=a=b" stores "a" under k.
    std::string value = engine::text::ToUtf8(parts[1]);
    // Trimming comes after the split and before add, so an integer key is parsed from its trimmed
    // text and keys that differ only in outer blanks count as repeated.
    if (isTrim) {
      key = std::string(engine::text::Trim(key));
      value = std::string(engine::text::Trim(value));
    }
    add(map, key, std::move(value));
  }
  return map;
}

}  // namespace

// ---- numbers and angles ----

bool Common::FloatEqual(float a, float b, float tolerance) { return std::fabs(b - a) <= tolerance; }

bool Common::IsClamp(int32_t value, int32_t minValue, int32_t maxValue) {
  // Swaps the local copies only. IsClamp(5, 10, 0) tests 0 to 10 and is true.
  if (maxValue < minValue) std::swap(minValue, maxValue);
  return minValue <= value && value <= maxValue;
}

float Common::SimplifyDegree_360(float degreeValue) {
  // fmod keeps the sign of its first argument: 750 gives 30, but -30 stays -30 and needs the added
  // turn to become 330.
  float w = std::fmod(degreeValue, 360.0f);
  if (w < 0) w += 360.0f;
  return w;
}

float Common::SimplifyDegree_90(float degreeValue) {
  float w = SimplifyDegree_360(degreeValue);
  // The quarter past 270 becomes negative (300 gives -60), and the back half is mirrored: 120
  // gives 60, 200 gives -20 and 270 gives -90.
  if (w > 270.0f) return w - 360.0f;
  if (w > 90.0f) return 180.0f - w;
  return w;
}

float Common::DegreeTowards(float from, float to, float maxDelta) {
  const float f = SimplifyDegree_360(from);
  const float t = SimplifyDegree_360(to);
  const float s = t - f >= 0 ? 1.0f : -1.0f;
  const float a = std::fabs(t - f);
  // More than half a turn apart means the short way crosses 0, so the step runs against the sign
  // s. From 350 to 10 with maxDelta 5: s is -1, a is 340, the short way is 20, and the result is
  // 355.
  if (a > 180.0f) {
    if (360.0f - a < maxDelta) return t;
    // This step can pass 0 or 360 and is wrapped again; the direct step below stays between f and
    // t and needs no wrap.
    return SimplifyDegree_360(f - s * maxDelta);
  }
  if (a < maxDelta) return t;
  return f + s * maxDelta;
}

// ---- texts ----

std::string Common::Concat(const std::vector<std::string>& parts, std::string_view seperator) {
  // parts[0] is read next, so an empty list has to leave here.
  if (parts.empty()) return {};
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    out += seperator;
    out += parts[i];
  }
  return out;
}

std::vector<std::string> Common::Scanf(std::string_view inputStr, std::string_view pattern) {
  auto groups = Regex(pattern).Match(inputStr);
  if (!groups) return {};
  // Group 0 is the whole match. "(\d+)-(\d+)" on "12-34" gives "12-34", "12", "34", of which the
  // last two remain. A matching pattern without groups therefore also returns an empty list, just
  // like no match.
  groups->erase(groups->begin());
  // *groups is not a plain local name, so without the move the list would be copied.
  return std::move(*groups);
}

std::string Common::StringReplace(std::string_view source, std::string_view pattern, std::string_view rep) {
  // The pattern is a regular expression, so characters such as '.' must be escaped to be matched
  // literally.
  return Regex(pattern).ReplaceAll(source, rep);
}

bool Common::IsStringIllegal(std::string_view str) {
  // Invalid bytes decode as U+FFFD, so only real supplementary characters count.
  for (char32_t c : engine::text::CodePoints(str)) {
    if (c > 0xFFFF) return true;
  }
  return false;
}

std::string Common::GetValueInDic(const StringMap* dic, std::string_view key) {
  if (!dic || key.empty()) {
    D::Assert(false, "");
    return {};
  }
  // A key that is merely missing is a normal case and raises no assertion.
  const std::string* v = dic->Find(std::string(key));
  return v ? *v : std::string();
}

std::string Common::GetUniqueName(std::string_view prefix) {
  // Successive calls with "a" and then "b" give "a_100000" and "b_100001" from a fresh counter.
  return engine::text::Format("{0}_{1}", prefix, sSeqNum++);
}

engine::Vector3 Common::DecodeVec3Base64(std::string_view arg) {
  // Starts zeroed so that short input leaves the remaining components at 0: the four bytes 00 00
  // 80 3F give (1, 0, 0).
  uint8_t buffer[12] = {};
  auto bytes = engine::text::DecodeBase64(arg);
  if (!bytes) {
    D::Error("Exception: " + std::string(arg));
    return engine::Vector3::Zero();
  }
  // Must come before the copy, which would otherwise write past the 12-byte buffer.
  if (bytes->size() > sizeof buffer) {
    throw engine::ArgumentError("DecodeVec3Base64: " + std::to_string(bytes->size()) +
                                " bytes do not fit three floats");
  }
  // An empty vector may have a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!bytes->empty()) std::memcpy(buffer, bytes->data(), bytes->size());
  auto floatAt = [&](int i) {
    // Each byte is widened before its shift, and assembling by value gives the same result on any
    // host byte order. The memcpy then reinterprets the bits without breaking aliasing rules.
    uint32_t u = uint32_t{buffer[i]} | uint32_t{buffer[i + 1]} << 8 | uint32_t{buffer[i + 2]} << 16 |
                 uint32_t{buffer[i + 3]} << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  };
  return {floatAt(0), floatAt(4), floatAt(8)};
}

// ---- text maps ----

Common::StringMap Common::SplitStringStringMap(std::string_view ssm, char16_t sep, char16_t kvSep, bool isTrim) {
  return SplitMap<StringMap>(ssm, sep, kvSep, isTrim,
                             [](StringMap& m, const std::string& k, std::string v) { m.Add(k, std::move(v)); });
}

Common::IntStringMap Common::SplitIntStringMap(std::string_view ssm, char16_t sep, char16_t kvSep, bool isTrim) {
  return SplitMap<IntStringMap>(ssm, sep, kvSep, isTrim, [](IntStringMap& m, const std::string& k, std::string v) {
    m.Add(engine::text::ParseInt32(k), std::move(v));
  });
}

std::string Common::ConcatStringStringMap(const StringMap& desc, std::string_view sep, std::string_view kvSep) {
  std::string out;
  for (const auto& [key, value] : desc) {
    out += key;
    out += kvSep;
    out += value;
    out += sep;
  }
  // Drops the separator after the last entry: "a=1;b=2;" becomes "a=1;b=2". An empty map has none
  // to remove.
  if (!out.empty()) out.resize(out.size() - sep.size());
  return out;
}

// ---- debug dumps ----

std::string Common::GetIndentByLeven(int indentLevel, std::string_view indentBase) {
  // Checked before the cast to size_t, where a negative level would turn into a huge reservation.
  if (indentLevel < 0) throw engine::ArgumentError("GetIndentByLeven: negative level " + std::to_string(indentLevel));
  std::string out;
  out.reserve(indentBase.size() * static_cast<size_t>(indentLevel));
  for (int i = 0; i < indentLevel; ++i) out += indentBase;
  return out;
}

// ---- XML ----

std::optional<std::string> Common::XmlAttribute(const pugi::xml_node& node, std::string_view attName) {
  if (node.type() != pugi::node_element) {
    throw engine::ArgumentError("ParseXmlNodeAttribute: the node is not an element");
  }
  // A string_view need not end in a null character, so pugixml gets a temporary string that lives
  // until the call is done.
  pugi::xml_attribute a = node.attribute(std::string(attName).c_str());
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::string Common::ParseXmlNodeAttribute(const pugi::xml_node& node, std::string_view attName,
                                          std::string_view defaultValue) {
  // The default replaces an absent attribute only; one that is present but empty returns "".
  if (auto value = XmlAttribute(node, attName)) return *value;
  return std::string(defaultValue);
}

void Common::WriteElementAttribute(XmlWriter& xw, std::string_view eName, const std::vector<std::string>& _params) {
  xw.WriteStartElement(eName);
  for (size_t i = 0; i < _params.size(); i += 2) {
    xw.WriteAttributeString(_params[i], i + 1 < _params.size() ? std::string_view(_params[i + 1]) : "");
  }
  xw.WriteEndElement();
}

// ---- streams and files ----

std::shared_ptr<MemoryStream> Common::String2Stream(std::string_view content) {
  // The bytes are copied, so the stream does not depend on the caller's text staying alive.
  return std::make_shared<MemoryStream>(std::vector<uint8_t>(content.begin(), content.end()), false);
}

void Common::CopyTo(Stream& source, Stream* destination, int bufferSize) {
  if (!destination) throw engine::ArgumentError("Value cannot be null. (Parameter 'destination')");
  // A stream that can neither read nor write counts as closed. This test precedes the
  // single-direction ones so that a closed stream is not reported as unsupported.
  if (!source.CanRead() && !source.CanWrite()) throw ObjectDisposedError({}, "CopyTo() : ObjectDisposed_StreamClosed");
  if (!destination->CanRead() && !destination->CanWrite()) {
    throw ObjectDisposedError("destination", "CopyTo() : ObjectDisposed_StreamClosed");
  }
  if (!source.CanRead()) throw engine::NotSupportedError("CopyTo() : NotSupported_UnreadableStream");
  if (!destination->CanWrite()) throw engine::NotSupportedError("CopyTo() : NotSupported_UnwritableStream");
  // A buffer of no bytes would read nothing and report the copy as done.
  if (bufferSize <= 0) throw engine::ArgumentError("CopyTo() : bufferSize must be positive");
  std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
  while (size_t n = source.Read(buffer)) destination->Write(std::span<const uint8_t>(buffer.data(), n));
}

void Common::Write(const std::string& path, std::string_view content) {
  engine::File::WriteAllText(path, engine::text::SanitizeUtf8(content), true);
}

std::string Common::ReadText(const std::string& path) { return engine::File::ReadAllText(path); }

std::vector<std::string> Common::GetSubDirectoryNames(const std::string& path) {
  std::vector<std::string> names = engine::Directory::GetDirectories(path);
  // Keeps the last path component, so "a/b/c" becomes "c"; the order of the listing is unchanged.
  for (auto& n : names) n = std::filesystem::path(n).filename().string();
  return names;
}

// ---- bytes and bits ----

uint8_t Common::RecyclingShiftLeft(uint8_t v, int bits) {
  const uint32_t x = v;
  // Rotates for counts 0 to 8. 0x81 by 1 gives 0x102 | 0x01, and the cast keeps 0x03.
  return static_cast<uint8_t>((x << (bits & 31)) | (x >> ((8 - bits) & 31)));
}

uint8_t Common::RecyclingShiftRight(uint8_t v, int bits) {
  const uint32_t x = v;
  return static_cast<uint8_t>((x >> (bits & 31)) | (x << ((8 - bits) & 31)));
}

uint32_t Common::RecyclingShiftLeft(uint32_t v, int bits) {
  const int n = bits & 31;
  // A count of 0 is handled apart because shifting a 32-bit value by 32 is undefined. The mask
  // makes 33 act as 1.
  return n == 0 ? v : (v << n) | (v >> (32 - n));
}

uint32_t Common::RecyclingShiftRight(uint32_t v, int bits) {
  const int n = bits & 31;
  return n == 0 ? v : (v >> n) | (v << (32 - n));
}

void Common::UInt4Bit(uint32_t v, uint32_t& v1, uint32_t& v2, uint32_t& v3, uint32_t& v4) {
  // 0x12345678 splits into 0x12, 0x34, 0x56 and 0x78.
  v1 = v >> 24 & 0xFF;
  v2 = v >> 16 & 0xFF;
  v3 = v >> 8 & 0xFF;
  v4 = v & 0xFF;
}

void Common::Bit4UInt(uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t& v) {
  // v1 needs no mask, since its higher bits fall off the 32-bit result.
  v = v1 << 24 | (v2 & 0xFF) << 16 | (v3 & 0xFF) << 8 | (v4 & 0xFF);
}

// ---- time ----

int64_t Common::GetUtcTime() { return (engine::Clock::UtcTicks() - engine::Clock::kUnixEpochTicks) / 10'000; }

int64_t Common::GetUtcTicks() { return engine::Clock::UtcTicks(); }

std::string Common::GetFormatUTCTime() {
  return engine::text::FormatDateTime(engine::Clock::UtcTicks(), "yyyy-MM-dd HH:mm:ss.ffffff");
}

std::string Common::ConvertUnixTimeStampToDateTime(std::string_view strTimestamp) {
  const int64_t ms = engine::text::ParseInt64(strTimestamp);
  // The offset in force at local midnight of 1970-01-01, not today's: zones have changed theirs since.
  constexpr int64_t kTicksPerMinute = 60 * engine::Clock::kTicksPerSecond;
  constexpr int64_t kEpoch = engine::Clock::kUnixEpochTicks;
  // The offset lookup takes a UTC instant, but local midnight is not known in UTC yet. The first
  // lookup gives an estimate, and the second reads the offset at that estimate. At UTC+1 the
  // result is 23:00 UTC of the day before, so 3600000 ms formats as 00:00:00.
  const int64_t guess = kEpoch - int64_t{engine::Clock::LocalOffsetMinutesAt(kEpoch)} * kTicksPerMinute;
  const int64_t localEpochAsUtc = kEpoch - int64_t{engine::Clock::LocalOffsetMinutesAt(guess)} * kTicksPerMinute;
  int64_t offset = 0;
  int64_t ticks = 0;
  // Signed overflow is undefined in C++, so both steps are checked before the ticks are used.
  if (__builtin_mul_overflow(ms, engine::text::kTicksPerMillisecond, &offset) ||
      __builtin_add_overflow(localEpochAsUtc, offset, &ticks)) {
    throw engine::text::RangeError("ConvertUnixTimeStampToDateTime: " + std::string(strTimestamp) +
                                   " ms is outside the calendar");
  }
  return engine::text::FormatDateTime(ticks, "T");
}

int64_t Common::ConvertUtcTimeStampToDateTime(int32_t timestamp) {
  // Widened first so that the product is 64-bit; negative seconds give times before 1970.
  return engine::Clock::kUnixEpochTicks + int64_t{timestamp} * engine::Clock::kTicksPerSecond;
}

// Names handed out before the reset will be produced again after it.
void Common::ResetForTests() { sSeqNum = kFirstSeqNum; }

}  // namespace KXW
