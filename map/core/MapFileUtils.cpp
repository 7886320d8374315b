/*
 * Reads and writes the basic values of the map data file through a byte reader or writer that
 * carries the position. Composite values are built from smaller ones, down to single floats,
 * integers and bytes, so each reader must consume fields in the order its writer emits them.
 * Arrays pass through ReadCount, which rejects an impossible count before memory is reserved.
 * Strings are more lenient and accept a length beyond the end of the data.
 */
#include "map/core/MapFileUtils.h"

#include <algorithm>

#include "boot/resources/ResourceMgr.h"
#include "engine/assets/TextAsset.h"
#include "engine/text/Utf.h"

namespace KXW::Map::Utils {

std::string ReadString(engine::ByteReader& reader) {
  const int32_t n = reader.ReadInt32();
  // Only the four length bytes are consumed here, so the next read starts right after them.
  if (n < 1) return {};
  // The length is cut to the bytes left: a stored 9 with 3 bytes remaining reads 3 and does not
  // fail.
  auto bytes = reader.ReadSpan(std::min(static_cast<size_t>(n), reader.Remaining()));
  // Invalid bytes are replaced, so the result may be longer than the stored text: one 0xFF becomes
  // the three bytes of U+FFFD.
  return engine::text::SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

engine::Vector2 ReadVector2(engine::ByteReader& reader) {
  // x is read in its own statement to fix the order of reads; as function arguments the two calls
  // could run in either order. The readers below follow the same pattern.
  const float x = reader.ReadSingle();
  return {x, reader.ReadSingle()};
}

engine::Vector3 ReadVector3(engine::ByteReader& reader) {
  const float x = reader.ReadSingle();
  const float y = reader.ReadSingle();
  return {x, y, reader.ReadSingle()};
}

engine::Vector4 ReadVector4(engine::ByteReader& reader) {
  const float x = reader.ReadSingle();
  const float y = reader.ReadSingle();
  const float z = reader.ReadSingle();
  return {x, y, z, reader.ReadSingle()};
}

engine::Quaternion ReadQuaternion(engine::ByteReader& reader) {
  const engine::Vector4 v = ReadVector4(reader);
  return {v.x, v.y, v.z, v.w};
}

engine::Color ReadColor(engine::ByteReader& reader) {
  const engine::Vector4 v = ReadVector4(reader);
  return {v.x, v.y, v.z, v.w};
}

engine::Color32 ReadColor32(engine::ByteReader& reader) {
  const uint8_t r = reader.ReadByte();
  const uint8_t g = reader.ReadByte();
  const uint8_t b = reader.ReadByte();
  return {r, g, b, reader.ReadByte()};
}

engine::Vector2Int ReadVector2Int(engine::ByteReader& reader) {
  const int32_t x = reader.ReadInt32();
  return {x, reader.ReadInt32()};
}

engine::Rect ReadRect(engine::ByteReader& reader) {
  const engine::Vector2 min = ReadVector2(reader);
  const engine::Vector2 max = ReadVector2(reader);
  // The corners are not sorted, unlike in ReadBounds: min (1, 2) and max (0, 5) give width -1 and
  // height 3.
  return engine::Rect::MinMaxRect(min.x, min.y, max.x, max.y);
}

engine::Bounds ReadBounds(engine::ByteReader& reader) {
  const engine::Vector3 a = ReadVector3(reader);
  // The first corner is already in a local, so the second read cannot overtake it.
  return CreateBounds(a, ReadVector3(reader));
}

int32_t ReadCount(engine::ByteReader& reader, size_t elementBytes, std::string_view what) {
  // Taken before the read, so an error reports where the count itself starts.
  const size_t at = reader.Position();
  const int32_t n = reader.ReadInt32();
  if (n < 0) throw MapFileError(at, "negative count " + std::to_string(n) + " of " + std::string(what));
  // Widened to 64 bits before multiplying: 0x7fffffff points of 12 bytes need 25769803764 bytes,
  // which would overflow 32 bits. An elementBytes of 0 skips this check.
  if (elementBytes > 0 && static_cast<uint64_t>(n) * elementBytes > reader.Remaining()) {
    throw MapFileError(at, "count " + std::to_string(n) + " of " + std::string(what) + " exceeds the data left");
  }
  return n;
}

std::vector<engine::Vector3> ReadVector3Array(engine::ByteReader& reader) {
  // A point is three 4-byte floats, hence 12. Since the count has passed the check, the reserve
  // below is bounded by the size of the data.
  const int32_t n = ReadCount(reader, 12, "points");
  std::vector<engine::Vector3> out;
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadVector3(reader));
  return out;
}

std::vector<int32_t> ReadIntArray(engine::ByteReader& reader) {
  const int32_t n = ReadCount(reader, 4, "integers");
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(reader.ReadInt32());
  return out;
}

engine::Bounds CreateBounds(const engine::Vector3& a, const engine::Vector3& b) {
  // Taking the minimum and maximum per axis lets the corners be mixed: (1, 5, 3) and (4, 2, 6)
  // give (1, 2, 3) to (4, 5, 6).
  return engine::Bounds::FromMinMax(engine::Vector3::Min(a, b), engine::Vector3::Max(a, b));
}

int32_t PeekID(engine::ByteReader& reader) {
  const size_t at = reader.Position();
  const int32_t id = reader.ReadInt32();
  // Puts the reader back, so the next read sees the same four bytes again.
  reader.SetPosition(at);
  return id;
}

std::optional<std::vector<uint8_t>> GetBytes(const std::string& dataPath) {
  auto asset = ResourceMgr::LoadResource<engine::TextAsset>(dataPath);
  if (!asset) return std::nullopt;
  return asset->Bytes();
}

void WriteString(engine::ByteWriter& writer, std::string_view text) {
  // The length counts bytes, not characters, so a single é is written as 2. Empty text is the
  // length 0 alone.
  writer.WriteInt32(static_cast<int32_t>(text.size()));
  if (!text.empty()) writer.WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void WriteVector2(engine::ByteWriter& writer, const engine::Vector2& v) {
  writer.WriteSingle(v.x);
  writer.WriteSingle(v.y);
}

void WriteVector3(engine::ByteWriter& writer, const engine::Vector3& v) {
  writer.WriteSingle(v.x);
  writer.WriteSingle(v.y);
  writer.WriteSingle(v.z);
}

void WriteVector4(engine::ByteWriter& writer, const engine::Vector4& v) {
  // Gives x, y, z, w with no padding, the order ReadVector4 expects; quaternions and colours rely
  // on it too.
  WriteVector3(writer, {v.x, v.y, v.z});
  writer.WriteSingle(v.w);
}

void WriteQuaternion(engine::ByteWriter& writer, const engine::Quaternion& q) { WriteVector4(writer, {q.x, q.y, q.z, q.w}); }

void WriteColor(engine::ByteWriter& writer, const engine::Color& c) { WriteVector4(writer, {c.r, c.g, c.b, c.a}); }

void WriteColor32(engine::ByteWriter& writer, const engine::Color32& c) {
  writer.WriteByte(c.r);
  writer.WriteByte(c.g);
  writer.WriteByte(c.b);
  writer.WriteByte(c.a);
}

void WriteVector2Int(engine::ByteWriter& writer, const engine::Vector2Int& v) {
  writer.WriteInt32(v.x);
  writer.WriteInt32(v.y);
}

void WriteRect(engine::ByteWriter& writer, const engine::Rect& r) {
  // Writes corners, not position and size, so a negative width survives a round trip.
  WriteVector2(writer, r.Min());
  WriteVector2(writer, r.Max());
}

void WriteBounds(engine::ByteWriter& writer, const engine::Bounds& b) {
  WriteVector3(writer, b.Min());
  WriteVector3(writer, b.Max());
}

void WriteVector3Array(engine::ByteWriter& writer, std::span<const engine::Vector3> points) {
  // The count comes first as 32 bits, matching what ReadCount takes in when the array is read
  // back.
  writer.WriteInt32(static_cast<int32_t>(points.size()));
  for (const auto& p : points) WriteVector3(writer, p);
}

void WriteIntArray(engine::ByteWriter& writer, std::span<const int32_t> values) {
  writer.WriteInt32(static_cast<int32_t>(values.size()));
  for (int32_t v : values) writer.WriteInt32(v);
}

}  // namespace KXW::Map::Utils
