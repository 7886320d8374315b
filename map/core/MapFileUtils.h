#pragma once
// The primitive encodings of the map data file, read and written
// little-endian: strings with a 32-bit length, vectors, quaternions,
// colours, rectangles, boxes and counted arrays.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/ByteReader.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/runtime/Errors.h"

namespace KXW::Map {

// A map data file that cannot be read: where and why.
class MapFileError : public engine::Error {
 public:
  MapFileError(size_t offset, const std::string& reason)
      : engine::Error("offset " + std::to_string(offset) + ": " + reason), mOffset(offset), mReason(reason) {}
  size_t offset() const { return mOffset; }
  const std::string& reason() const { return mReason; }

 private:
  size_t mOffset;
  std::string mReason;
};

namespace Utils {

// A length of 0 or below gives the empty text; a length past the end takes what remains.
std::string ReadString(engine::ByteReader& reader);
engine::Vector2 ReadVector2(engine::ByteReader& reader);
engine::Vector3 ReadVector3(engine::ByteReader& reader);
engine::Vector4 ReadVector4(engine::ByteReader& reader);
engine::Quaternion ReadQuaternion(engine::ByteReader& reader);  // as stored, not normalised
engine::Color ReadColor(engine::ByteReader& reader);
engine::Color32 ReadColor32(engine::ByteReader& reader);
engine::Vector2Int ReadVector2Int(engine::ByteReader& reader);
// Corners as stored: a max below min gives a negative size.
engine::Rect ReadRect(engine::ByteReader& reader);
engine::Bounds ReadBounds(engine::ByteReader& reader);
std::vector<engine::Vector3> ReadVector3Array(engine::ByteReader& reader);
std::vector<int32_t> ReadIntArray(engine::ByteReader& reader);

// The box spanned by two corners given in either order.
engine::Bounds CreateBounds(const engine::Vector3& a, const engine::Vector3& b);
int32_t PeekID(engine::ByteReader& reader);
// A count of elements of at least elementBytes each: refused (MapFileError)
// when negative or when the bytes left cannot hold that many.
int32_t ReadCount(engine::ByteReader& reader, size_t elementBytes, std::string_view what);
// The bytes of the text asset at dataPath, or nothing when none loads.
std::optional<std::vector<uint8_t>> GetBytes(const std::string& dataPath);

void WriteString(engine::ByteWriter& writer, std::string_view text);
void WriteVector2(engine::ByteWriter& writer, const engine::Vector2& v);
void WriteVector3(engine::ByteWriter& writer, const engine::Vector3& v);
void WriteVector4(engine::ByteWriter& writer, const engine::Vector4& v);
void WriteQuaternion(engine::ByteWriter& writer, const engine::Quaternion& q);
void WriteColor(engine::ByteWriter& writer, const engine::Color& c);
void WriteColor32(engine::ByteWriter& writer, const engine::Color32& c);
void WriteVector2Int(engine::ByteWriter& writer, const engine::Vector2Int& v);
void WriteRect(engine::ByteWriter& writer, const engine::Rect& r);
void WriteBounds(engine::ByteWriter& writer, const engine::Bounds& b);
void WriteVector3Array(engine::ByteWriter& writer, std::span<const engine::Vector3> points);
void WriteIntArray(engine::ByteWriter& writer, std::span<const int32_t> values);

}  // namespace Utils
}  // namespace KXW::Map
