/*
 * Reads and writes the bundle format: a 24-byte header, an index of entries, then one data region
 * holding their payloads. Parse checks the header and the whole index up front, so Find and
 * Payload can rely on them later, while a payload is decoded when it is asked for. Decode turns
 * one entry into an object and gets the assets it refers to through a Resolver, which may stay
 * inside the file or reach elsewhere. BundleWriter collects entries and encodes them in ToBytes,
 * payloads first, because the index needs their offsets. Both sides must agree field by field, so
 * a change to one layout needs the same change in the other.
 */
#include "engine/assets/BundleFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/assets/AnimatorController.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"
#include "engine/text/StringUtil.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'K', 'X', 'B', 'F'};
constexpr uint32_t kVersion = 1;
// Magic, version, entry count and index size at 4 bytes each, then the data size at 8: 24 in all.
constexpr size_t kHeaderSize = 24;
// An entry with empty strings: the kind byte, two string lengths, offset and length, 25 bytes.
// Parse uses it to bound the entry count.
constexpr size_t kMinEntrySize = 1 + 4 + 4 + 8 + 8;
// Texture formats in the file, and theirs.
constexpr std::pair<uint8_t, TextureFormat> kTextureFormats[] = {
    {1, TextureFormat::RGBA32}, {2, TextureFormat::RGB24}, {3, TextureFormat::Alpha8}};

// These numbers are stored in bundles, so changing one would make existing files decode
// differently.
enum class PropertyType : uint8_t { Float = 1, Color = 2, Vector = 3, Texture = 4 };

// Bounded little-endian reads over one region; running past its end raises
// BundleFileError with the given context.
class Cursor {
 public:
  // Keeps a view and copies nothing, so the bytes must outlive the cursor.
  Cursor(std::span<const uint8_t> bytes, std::string context) : bytes_(bytes), context_(std::move(context)) {}

  // The position counts from the start of this cursor's region, not of the file: byte 0 of the
  // index is byte 24 of the file.
  [[noreturn]] void Fail(const std::string& what) const {
    throw BundleFileError(context_ + ": " + what + " (at byte " + std::to_string(pos_) + ")");
  }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  // The other reads come through here. Comparing with Remaining, not adding n to pos_, cannot
  // overflow, and it keeps pos_ within the region so that Remaining cannot wrap.
  std::span<const uint8_t> Take(size_t n) {
    if (n > Remaining()) Fail("truncated: " + std::to_string(n) + " bytes needed, " + std::to_string(Remaining()) + " left");
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // The lowest byte comes first: 2C 01 00 00 gives 0x2C + (1 << 8) = 300. The cast to 64 bits
  // comes before the shift, which can reach 56. n is at most 8.
  uint64_t LittleEndian(size_t n) {
    auto s = Take(n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(s[i]) << (8 * i);
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(LittleEndian(1)); }
  uint32_t U32() { return static_cast<uint32_t>(LittleEndian(4)); }
  uint64_t U64() { return LittleEndian(8); }
  float F32() { return std::bit_cast<float>(U32()); }
  std::string String(size_t maxBytes) {
    uint32_t n = U32();
    // The cap is tested before the bytes are taken, so an oversized length is reported as such
    // even when the data is there.
    if (n > maxBytes) Fail("string of " + std::to_string(n) + " bytes exceeds " + std::to_string(maxBytes));
    auto s = Take(n);
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
  }
  // A count of items that take at least minBytes each.
  size_t Count(size_t minBytes) {
    // Refuses a count the rest of the region cannot hold, before a caller sizes a vector by it.
    // With 24 bytes left and items of at least 13, 24 / 13 = 1, so a count of 2 fails. minBytes
    // must not be zero.
    uint32_t n = U32();
    if (n > Remaining() / minBytes) Fail("count " + std::to_string(n) + " exceeds the data");
    return n;
  }

 private:
  std::span<const uint8_t> bytes_;
  std::string context_;
  size_t pos_ = 0;
};

class Output {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void LittleEndian(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Takes 64 bits so that a size_t too large for the field raises an error and is not silently
  // cut.
  void U32(uint64_t v) {
    if (v > UINT32_MAX) throw BundleFileError("bundle writer: a count or size beyond 32 bits");
    LittleEndian(v, 4);
  }
  void U64(uint64_t v) { LittleEndian(v, 8); }
  void F32(float v) { LittleEndian(std::bit_cast<uint32_t>(v), 4); }
  void String(std::string_view s) {
    U32(s.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void Bytes(std::span<const uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }

  std::vector<uint8_t> bytes;
};

// Rejects infinities and NaN, which any four bytes from a file may spell.
float FiniteF32(Cursor& in, const char* what) {
  const float v = in.F32();
  if (!std::isfinite(v)) in.Fail(std::string(what) + " is not a finite number");
  return v;
}

// Reads layers, their states and the states' events nested in one another, then the parameters, in
// the order EncodeController writes them.
std::shared_ptr<AnimatorController> DecodeController(Cursor& in, const std::string& name) {
  constexpr size_t kMax = BundleFile::kMaxPathBytes;
  // The least a layer takes: name length 4, weight 4, the ikPass byte and the state count 4, 13
  // bytes in all.
  std::vector<AnimatorLayer> layers(in.Count(4 + 4 + 1 + 4));
  for (AnimatorLayer& l : layers) {
    l.name = in.String(kMax);
    l.weight = FiniteF32(in, "a layer weight");
    l.ikPass = in.U8() != 0;
    // At least 21 bytes a state: two string lengths, length, the loop byte, speed and event count.
    l.states.resize(in.Count(4 + 4 + 4 + 1 + 4 + 4));
    for (AnimatorState& st : l.states) {
      st.name = in.String(kMax);
      st.clip = in.String(kMax);
      st.length = FiniteF32(in, "a clip length");
      st.loop = in.U8() != 0;
      st.speed = FiniteF32(in, "a state speed");
      st.events.resize(in.Count(4 + 4 + 4));
      for (AnimationEvent& ev : st.events) {
        ev.time = FiniteF32(in, "an event time");
        ev.functionName = in.String(kMax);
        ev.stringParameter = in.String(kMax);
      }
    }
  }
  std::vector<AnimatorControllerParameter> parameters(in.Count(4 + 1 + 4 + 4 + 1));
  for (AnimatorControllerParameter& p : parameters) {
    p.name = in.String(kMax);
    const uint8_t type = in.U8();
    using T = AnimatorControllerParameterType;
    // Tested before the cast, so p.type holds one of the four named values.
    if (type != static_cast<uint8_t>(T::Float) && type != static_cast<uint8_t>(T::Int) &&
        type != static_cast<uint8_t>(T::Bool) && type != static_cast<uint8_t>(T::Trigger))
      in.Fail("unknown parameter type " + std::to_string(type));
    p.type = static_cast<T>(type);
    p.defaultFloat = FiniteF32(in, "a parameter default");
    // Stored as its unsigned bit pattern: FF FF FF FF reads as 4294967295 and becomes -1.
    p.defaultInt = static_cast<int32_t>(in.U32());
    p.defaultBool = in.U8() != 0;
  }
  return std::make_shared<AnimatorController>(name, std::move(layers), std::move(parameters));
}

// Appends to the shared data buffer as it goes. When a name is too long it throws midway, and
// ToBytes then returns nothing, so the partial output is dropped.
void EncodeController(const AnimatorController& c, const std::string& path, Output& data) {
  // The reader refuses longer strings; better no file than one that cannot load.
  auto text = [&](const std::string& s) {
    if (s.size() > BundleFile::kMaxPathBytes)
      throw BundleFileError("bundle writer: " + path + " has a name longer than " +
                            std::to_string(BundleFile::kMaxPathBytes) + " bytes");
    data.String(s);
  };
  data.U32(c.Layers().size());
  for (const AnimatorLayer& l : c.Layers()) {
    text(l.name);
    data.F32(l.weight);
    data.U8(l.ikPass ? 1 : 0);
    data.U32(l.states.size());
    for (const AnimatorState& st : l.states) {
      text(st.name);
      text(st.clip);
      data.F32(st.length);
      data.U8(st.loop ? 1 : 0);
      data.F32(st.speed);
      data.U32(st.events.size());
      for (const AnimationEvent& ev : st.events) {
        data.F32(ev.time);
        text(ev.functionName);
        text(ev.stringParameter);
      }
    }
  }
  data.U32(c.Parameters().size());
  for (const AnimatorControllerParameter& p : c.Parameters()) {
    text(p.name);
    data.U8(static_cast<uint8_t>(p.type));
    data.F32(p.defaultFloat);
    data.U32(static_cast<uint32_t>(p.defaultInt));
    data.U8(p.defaultBool ? 1 : 0);
  }
}

// Cuts the folders and the last extension: "Assets/Lua/Main.lua.bytes" gives "Main.lua". A leading
// dot is no extension, so ".config" stays whole.
std::string FileStem(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

}  // namespace

const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Text: return "text";
    case AssetKind::Template: return "template";
    case AssetKind::Texture: return "texture";
    case AssetKind::Sprite: return "sprite";
    case AssetKind::SpriteAtlas: return "sprite atlas";
    case AssetKind::Material: return "material";
    case AssetKind::Manifest: return "manifest";
    case AssetKind::Opaque: return "opaque data";
    case AssetKind::Scene: return "scene";
    case AssetKind::AnimatorController: return "animation controller";
  }
  // Reached by a value outside the enum's names. With no default case above, a compiler can warn
  // about a new kind that is missing from the switch.
  return "unknown";
}

// ---- reading ----

void BundleFile::Fail(const std::string& what) const { throw BundleFileError(source_ + ": " + what); }

BundleFile BundleFile::Open(const std::string& file) { return Parse(File::ReadAllBytes(file), file); }

// Throws BundleFileError at the first rule the bytes break, so a returned file has a checked
// header and index. Payload contents are not looked at yet.
BundleFile BundleFile::Parse(std::vector<uint8_t> bytes, std::string source) {
  BundleFile f;
  // Moved in before the cursors are made, since they view the file's own copy of the bytes.
  f.bytes_ = std::move(bytes);
  f.source_ = std::move(source);
  Cursor header(f.bytes_, f.source_);
  // Comes before the reads so that a short file is reported as no bundle, and so that the
  // subtraction for rest below cannot wrap.
  if (f.bytes_.size() < kHeaderSize) header.Fail("not a bundle file: " + std::to_string(f.bytes_.size()) + " bytes");
  auto magic = header.Take(4);
  if (std::memcmp(magic.data(), kMagic, 4) != 0) header.Fail("not a bundle file: wrong magic");
  uint32_t version = header.U32();
  if (version != kVersion) header.Fail("unsupported bundle version " + std::to_string(version));
  uint32_t count = header.U32();
  uint64_t indexSize = header.U32();
  uint64_t dataSize = header.U64();
  uint64_t rest = f.bytes_.size() - kHeaderSize;
  // The index is tested first, so rest - indexSize cannot wrap. The sizes must fill the file
  // exactly: 124 bytes leave 100 after the header, and an index of 40 then requires data of 60.
  if (indexSize > rest || dataSize != rest - indexSize)
    header.Fail("sizes do not match the file: index " + std::to_string(indexSize) + ", data " +
                std::to_string(dataSize) + ", " + std::to_string(rest) + " bytes after the header");
  // Keeps a false count from driving the reserve below: an index of 100 bytes holds at most 100 /
  // 25 = 4 entries.
  if (count > indexSize / kMinEntrySize) header.Fail("entry count " + std::to_string(count) + " exceeds the index");
  f.dataStart_ = kHeaderSize + static_cast<size_t>(indexSize);

  // A cursor of its own confines index reads to the index; a bad string length fails there and
  // does not run on into the payloads.
  Cursor index(std::span<const uint8_t>(f.bytes_).subspan(kHeaderSize, static_cast<size_t>(indexSize)),
               f.source_ + " index");
  f.entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    BundleEntry e;
    uint8_t kind = index.U8();
    // Takes the kinds as numbered from 1 with AnimatorController last. A kind added after it needs
    // this bound moved.
    if (kind < 1 || kind > static_cast<uint8_t>(AssetKind::AnimatorController)) index.Fail("unknown asset kind " + std::to_string(kind));
    e.kind = static_cast<AssetKind>(kind);
    e.path = index.String(kMaxPathBytes);
    if (e.path.empty()) index.Fail("an entry without a path");
    // Find lowers the path it is given, so an entry stored with capitals could not be found.
    if (text::ToLowerAscii(e.path) != e.path) index.Fail("path not in lower case: " + e.path);
    e.name = index.String(kMaxPathBytes);
    e.offset = index.U64();
    e.length = index.U64();
    // Testing the length first keeps the subtraction from wrapping, and offset + length, which
    // could overflow, is not formed. With 100 bytes of data, a payload of 30 may start at 70 at
    // the latest.
    if (e.length > dataSize || e.offset > dataSize - e.length) index.Fail("payload of " + e.path + " lies outside the data");
    // The map stores the position the entry takes in entries_ with the push below, so this must
    // run before it.
    if (!f.byPath_.emplace(e.path, f.entries_.size()).second) index.Fail("path listed twice: " + e.path);
    f.entries_.push_back(std::move(e));
  }
  if (!index.AtEnd()) index.Fail(std::to_string(index.Remaining()) + " bytes after the last entry");
  return f;
}

// Ignores ASCII case. The pointer leads into entries_ and is good for as long as this file keeps
// them.
const BundleEntry* BundleFile::Find(std::string_view path) const {
  auto it = byPath_.find(text::ToLowerAscii(path));
  return it == byPath_.end() ? nullptr : &entries_[it->second];
}

// Offsets count from the start of the data region. There is no range check here: the entry must
// come from this file, whose index Parse has checked. The span views bytes_ and must not outlive
// it.
std::span<const uint8_t> BundleFile::Payload(const BundleEntry& e) const {
  return std::span<const uint8_t>(bytes_).subspan(dataStart_ + static_cast<size_t>(e.offset),
                                                  static_cast<size_t>(e.length));
}

// Resolves references within this file alone; one that leads elsewhere comes back null. The
// decoded map lasts for this call, so two sprites of an atlas over one texture share it, while a
// second call makes new objects.
std::shared_ptr<Object> BundleFile::LoadAsset(std::string_view path) const {
  std::unordered_map<std::string, std::shared_ptr<Object>> decoded;
  Resolver inside;
  // Only the expected kind is decoded, and atlases refer to sprites, sprites
  // and materials to textures, textures to nothing: no chain can loop.
  inside = [this, &decoded, &inside](const std::string& ref, AssetKind expected) -> std::shared_ptr<Object> {
    const BundleEntry* e = Find(ref);
    if (!e || e->kind != expected) return nullptr;
    if (auto it = decoded.find(e->path); it != decoded.end()) return it->second;
    std::shared_ptr<Object> obj = Decode(*e, inside);
    // Keyed by the entry's stored path, not by the reference, so references that differ in case
    // meet at one object.
    decoded.emplace(e->path, obj);
    return obj;
  };
  return LoadAsset(path, inside);
}

// Leaves references to the caller's resolver, which can share objects across calls or bundles. A
// path that is not listed gives null; a payload that cannot be decoded throws.
std::shared_ptr<Object> BundleFile::LoadAsset(std::string_view path, const Resolver& resolve) const {
  const BundleEntry* e = Find(path);
  if (!e) return nullptr;
  return Decode(*e, resolve);
}

std::shared_ptr<Object> BundleFile::Decode(const BundleEntry& e, const Resolver& resolve) const {
  std::span<const uint8_t> payload = Payload(e);
  Cursor in(payload, source_ + " " + e.path);
  auto lookup = [&](const std::string& ref, AssetKind kind) -> std::shared_ptr<Object> {
    // An empty reference is how the writer stores a null one, so it is not passed to the resolver.
    if (ref.empty() || !resolve) return nullptr;
    return resolve(ref, kind);
  };
  std::shared_ptr<Object> out;
  switch (e.kind) {
    // Scenes, texts and templates return from inside the switch. They do not advance the cursor,
    // so the check for leftover bytes at the end would fail on them.
    case AssetKind::Scene:
      return nullptr;
    case AssetKind::Text:
      return std::make_shared<TextAsset>(e.name, std::vector<uint8_t>(payload.begin(), payload.end()));
    case AssetKind::Template:
      return std::make_shared<TemplateAsset>(e.name, std::string(payload.begin(), payload.end()));
    case AssetKind::Texture: {
      // Declarators are evaluated from left to right, which fixes the read order. As arguments of
      // a single call, these reads could happen in another order.
      uint32_t w = in.U32(), h = in.U32();
      uint8_t code = in.U8();
      const auto* format = std::find_if(std::begin(kTextureFormats), std::end(kTextureFormats),
                                        [code](const auto& f) { return f.first == code; });
      if (format == std::end(kTextureFormats)) in.Fail("unknown texture format " + std::to_string(code));
      // Checked before the product is formed and before the casts to int, so neither works on an
      // unbounded size.
      if (w < 1 || h < 1 || w > Texture2D::kMaxSize || h > Texture2D::kMaxSize)
        in.Fail("texture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
      // A 4x2 texture at 4 bytes a pixel needs 32 bytes. Taking them before the texture is made
      // means a truncated payload fails without building one.
      size_t n = static_cast<size_t>(w) * h * static_cast<size_t>(Texture2D::BytesPerPixel(format->second));
      auto pixels = in.Take(n);
      auto texture = std::make_shared<Texture2D>(e.name, static_cast<int>(w), static_cast<int>(h), format->second);
      texture->LoadRawTextureData(pixels);
      out = std::move(texture);
      break;
    }
    case AssetKind::Sprite: {
      std::string texturePath = in.String(kMaxPathBytes);
      float x = in.F32(), y = in.F32(), w = in.F32(), h = in.F32();
      float px = in.F32(), py = in.F32(), ppu = in.F32();
      // A texture that does not resolve leaves the sprite with none; the sprite still loads.
      auto texture = std::dynamic_pointer_cast<Texture2D>(lookup(texturePath, AssetKind::Texture));
      out = std::make_shared<Sprite>(e.name, std::move(texture), Rect(x, y, w, h), Vector2(px, py), ppu);
      break;
    }
    case AssetKind::SpriteAtlas: {
      std::string tag = in.String(kMaxPathBytes);
      size_t count = in.Count(4);
      std::vector<std::shared_ptr<Sprite>> sprites;
      sprites.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        std::string ref = in.String(kMaxPathBytes);
        // Sprites that do not resolve are left out, so the atlas may hold fewer than count.
        if (auto s = std::dynamic_pointer_cast<Sprite>(lookup(ref, AssetKind::Sprite))) sprites.push_back(std::move(s));
      }
      out = std::make_shared<SpriteAtlas>(e.name, std::move(tag), std::move(sprites));
      break;
    }
    case AssetKind::Material: {
      auto m = std::make_shared<Material>(e.name, in.String(kMaxPathBytes));
      // A property takes at least 5 bytes: its name's length and the type byte.
      size_t count = in.Count(5);
      for (size_t i = 0; i < count; ++i) {
        std::string name = in.String(kMaxPathBytes);
        switch (static_cast<PropertyType>(in.U8())) {
          case PropertyType::Float: m->SetFloat(name, in.F32()); break;
          case PropertyType::Color: {
            float r = in.F32(), g = in.F32(), b = in.F32(), a = in.F32();
            m->SetColor(name, Color(r, g, b, a));
            break;
          }
          case PropertyType::Vector: {
            float x = in.F32(), y = in.F32(), z = in.F32(), w = in.F32();
            m->SetVector(name, Vector4(x, y, z, w));
            break;
          }
          case PropertyType::Texture:
            // An unresolved texture is still set, as null, so the property's name is not lost.
            m->SetTexture(name, std::dynamic_pointer_cast<Texture2D>(lookup(in.String(kMaxPathBytes), AssetKind::Texture)));
            break;
          default: in.Fail("unknown property type of " + name);
        }
      }
      out = std::move(m);
      break;
    }
    case AssetKind::Manifest: {
      auto manifest = std::make_shared<AssetBundleManifest>(e.name);
      // At least 24 bytes an entry: name length 4, hash 16 and dependency count 4.
      size_t count = in.Count(4 + 16 + 4);
      for (size_t i = 0; i < count; ++i) {
        AssetBundleManifest::Entry entry;
        entry.name = in.String(kMaxPathBytes);
        auto hash = in.Take(16);
        std::array<uint8_t, 16> hb{};
        std::copy(hash.begin(), hash.end(), hb.begin());
        entry.hash = Hash128(hb);
        size_t deps = in.Count(4);
        for (size_t d = 0; d < deps; ++d) entry.dependencies.push_back(in.String(kMaxPathBytes));
        // Add replaces an entry of the same name, so a repeated name leaves its last entry.
        manifest->Add(std::move(entry));
      }
      out = std::move(manifest);
      break;
    }
    case AssetKind::Opaque: {
      std::string typeName = in.String(kMaxPathBytes);
      auto data = in.Take(in.Remaining());
      // A type name with a registered decoder becomes that kind of object. Another name keeps its
      // raw bytes in an OpaqueAsset, so the bundle loads without knowing the type.
      if (DataAssetKinds::Has(typeName)) {
        try {
          out = DataAssetKinds::Decode(typeName, e.name, data);
        } catch (const std::exception& x) {
          // Turns whatever the decoder threw into a BundleFileError that names the bundle and the
          // path.
          in.Fail("the " + typeName + " data cannot be decoded: " + x.what());
        }
      } else {
        out = std::make_shared<OpaqueAsset>(e.name, std::move(typeName), std::vector<uint8_t>(data.begin(), data.end()));
      }
      break;
    }
    case AssetKind::AnimatorController:
      out = DecodeController(in, e.name);
      break;
  }
  // Leftover bytes mean that the payload and this reader disagree on the layout, so the object is
  // refused even though its fields were read.
  if (!in.AtEnd()) in.Fail(std::to_string(in.Remaining()) + " bytes after the " + AssetKindName(e.kind));
  return out;
}

// ---- writing ----

std::string BundleWriter::AddPath(std::string_view path) {
  if (path.empty()) throw ArgumentError("bundle writer: an asset without a path");
  if (path.size() > BundleFile::kMaxPathBytes) throw ArgumentError("bundle writer: path too long: " + std::string(path));
  std::string lower = text::ToLowerAscii(path);
  // Records the slot the caller is about to fill, so a successful AddPath must be followed by
  // exactly one push to entries_. Paths that differ only in case count as the same one.
  if (!byPath_.emplace(lower, entries_.size()).second) throw ArgumentError("bundle writer: path added twice: " + lower);
  return lower;
}

// Picks the kind by run-time type; the first cast that fits wins. The asset is kept by pointer and
// read in ToBytes, so changes made to it in between are written.
void BundleWriter::Add(std::string_view path, std::shared_ptr<Object> asset) {
  if (!asset) throw ArgumentError("bundle writer: no asset for " + std::string(path));
  AssetKind kind;
  Object* o = asset.get();
  if (dynamic_cast<TextAsset*>(o)) kind = AssetKind::Text;
  else if (dynamic_cast<TemplateAsset*>(o)) kind = AssetKind::Template;
  else if (dynamic_cast<Texture2D*>(o)) kind = AssetKind::Texture;
  else if (dynamic_cast<Sprite*>(o)) kind = AssetKind::Sprite;
  else if (dynamic_cast<SpriteAtlas*>(o)) kind = AssetKind::SpriteAtlas;
  else if (dynamic_cast<Material*>(o)) kind = AssetKind::Material;
  else if (dynamic_cast<AssetBundleManifest*>(o)) kind = AssetKind::Manifest;
  else if (dynamic_cast<OpaqueAsset*>(o)) kind = AssetKind::Opaque;
  else if (dynamic_cast<AnimatorController*>(o)) kind = AssetKind::AnimatorController;
  else throw ArgumentError("bundle writer: " + std::string(path) + " is not an asset kind a bundle holds");
  // Read before the asset is moved into the entry below. An unnamed asset at "Assets/UI/Sheet.png"
  // is stored as "Sheet".
  std::string name = asset->Name().empty() ? FileStem(path) : asset->Name();
  std::string lower = AddPath(path);
  entries_.push_back({kind, std::move(lower), std::move(name), std::move(asset), {}});
}

// The JSON is kept as text and written unparsed. A scene has no asset object, so other entries
// cannot refer to it.
void BundleWriter::AddScene(std::string_view path, std::string json) {
  std::string name = FileStem(path);
  std::string lower = AddPath(path);
  entries_.push_back({AssetKind::Scene, std::move(lower), std::move(name), nullptr, std::move(json)});
}

// Remembers the object by address, so it must stay alive, at that address, until ToBytes has run.
// Declaring it again replaces its path.
void BundleWriter::AddExternal(const Object& object, std::string_view path) {
  externals_[&object] = text::ToLowerAscii(path);
}

// Encodes the payloads, then the index, then the header, and joins them in file order. It leaves
// the writer unchanged, so it can be called again after more entries are added.
std::vector<uint8_t> BundleWriter::ToBytes() const {
  // Starts from the externals and lets the bundle's own entries overwrite them, so an object that
  // is both is referred to by its path in here. Collecting the paths first lets an entry refer to
  // one added after it.
  std::unordered_map<const Object*, std::string> paths = externals_;
  for (const Pending& p : entries_)
    if (p.asset) paths[p.asset.get()] = p.path;
  // A null reference becomes the empty string, which Decode reads back as none. An object without
  // a known path stops the writing, so a dangling reference is not stored.
  auto pathOf = [&](const Pending& owner, const Object* ref, const char* what) -> std::string {
    if (!ref) return {};
    auto it = paths.find(ref);
    if (it == paths.end())
      throw BundleFileError("bundle writer: " + owner.path + " refers to a " + what +
                            " that is neither in the bundle nor declared external");
    return it->second;
  };

  Output data;
  // Start and length of each payload within the data region, in step with entries_. Payloads of 10
  // and 5 bytes give (0, 10) and (10, 5).
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const Pending& p : entries_) {
    size_t start = data.bytes.size();
    // The static casts below rest on Add having set the kind from a matching dynamic_cast.
    switch (p.kind) {
      case AssetKind::Scene: {
        data.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.raw.data()), p.raw.size()));
        break;
      }
      case AssetKind::Text: data.Bytes(static_cast<const TextAsset&>(*p.asset).Bytes()); break;
      case AssetKind::Template: {
        const std::string& json = static_cast<const TemplateAsset&>(*p.asset).Json();
        data.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
        break;
      }
      case AssetKind::Texture: {
        const auto& t = static_cast<const Texture2D&>(*p.asset);
        data.U32(static_cast<uint32_t>(t.Width()));
        data.U32(static_cast<uint32_t>(t.Height()));
        for (const auto& [code, format] : kTextureFormats)
          if (format == t.Format()) data.U8(code);
        if (!t.IsReadable())
          throw BundleFileError("bundle writer: " + p.path + " is a texture that is no longer readable");
        data.Bytes(t.Pixels());
        break;
      }
      case AssetKind::Sprite: {
        const auto& s = static_cast<const Sprite&>(*p.asset);
        data.String(pathOf(p, s.Texture().get(), "texture"));
        const Rect& r = s.GetRect();
        // Rectangle, pivot, then pixels per unit: the order in which Decode reads them.
        for (float f : {r.x, r.y, r.width, r.height, s.Pivot().x, s.Pivot().y, s.PixelsPerUnit()}) data.F32(f);
        break;
      }
      case AssetKind::SpriteAtlas: {
        const auto& a = static_cast<const SpriteAtlas&>(*p.asset);
        data.String(a.Tag());
        data.U32(a.Sprites().size());
        for (const auto& s : a.Sprites()) data.String(pathOf(p, s.get(), "sprite"));
        break;
      }
      case AssetKind::Material: {
        const auto& m = static_cast<const Material&>(*p.asset);
        data.String(m.ShaderName());
        data.U32(m.Properties().size());
        for (const Material::Property& prop : m.Properties()) {
          data.String(prop.name);
          if (const float* f = std::get_if<float>(&prop.value)) {
            data.U8(static_cast<uint8_t>(PropertyType::Float));
            data.F32(*f);
          } else if (const Color* c = std::get_if<Color>(&prop.value)) {
            data.U8(static_cast<uint8_t>(PropertyType::Color));
            for (float v : {c->r, c->g, c->b, c->a}) data.F32(v);
          } else if (const Vector4* v4 = std::get_if<Vector4>(&prop.value)) {
            data.U8(static_cast<uint8_t>(PropertyType::Vector));
            // What is left after this branch is taken to be a texture. Another alternative in the
            // variant would make std::get below throw.
            for (float v : {v4->x, v4->y, v4->z, v4->w}) data.F32(v);
          } else {
            data.U8(static_cast<uint8_t>(PropertyType::Texture));
            data.String(pathOf(p, std::get<std::shared_ptr<Texture2D>>(prop.value).get(), "texture"));
          }
        }
        break;
      }
      case AssetKind::Manifest: {
        const auto& m = static_cast<const AssetBundleManifest&>(*p.asset);
        data.U32(m.Entries().size());
        for (const auto& entry : m.Entries()) {
          data.String(entry.name);
          data.Bytes(entry.hash.Bytes());
          data.U32(entry.dependencies.size());
          for (const std::string& d : entry.dependencies) data.String(d);
        }
        break;
      }
      case AssetKind::Opaque: {
        const auto& o = static_cast<const OpaqueAsset&>(*p.asset);
        data.String(o.TypeName());
        // Written without a length, since the reader takes what remains of the payload. It must
        // therefore stay the last field.
        data.Bytes(o.Data());
        break;
      }
      case AssetKind::AnimatorController:
        EncodeController(static_cast<const AnimatorController&>(*p.asset), p.path, data);
        break;
    }
    // Recorded for an empty payload too, with length 0, so that spans[i] belongs to entries_[i] in
    // the index loop.
    spans.emplace_back(start, data.bytes.size() - start);
  }

  Output index;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Pending& p = entries_[i];
    index.U8(static_cast<uint8_t>(p.kind));
    index.String(p.path);
    index.String(p.name);
    index.U64(spans[i].first);
    index.U64(spans[i].second);
  }

  Output file;
  file.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kMagic), 4));
  file.U32(kVersion);
  file.U32(entries_.size());
  // The index size has 32 bits, and U32 throws if it does not fit; the data size has 64.
  file.U32(index.bytes.size());
  file.U64(data.bytes.size());
  file.bytes.reserve(kHeaderSize + index.bytes.size() + data.bytes.size());
  file.Bytes(index.bytes);
  file.Bytes(data.bytes);
  // The move is needed: bytes is a member of a local object, so a plain return would copy it.
  return std::move(file.bytes);
}

// The bytes are complete before the file is touched, so an encoding error leaves an existing file
// as it was.
void BundleWriter::WriteFile(const std::string& file) const { File::WriteAllBytes(file, ToBytes()); }

}  // namespace engine
