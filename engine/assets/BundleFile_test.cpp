/*
 * Builds bundles in memory with BundleWriter, reads them back with BundleFile, and checks both
 * what survives the trip and which inputs are refused. SampleWriter supplies one bundle with all
 * asset kinds for the round-trip, lookup and disk tests. The corruption tests start from a tiny
 * valid file instead, overwrite bytes at offsets counted by hand from the layout, and match the
 * message that ErrorOf hands back. Those offsets hold only while the paths, names and layout stay
 * as they are, so changing one of them means counting again.
 */
#include "engine/assets/BundleFile.h"

#include <gtest/gtest.h>

#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"

namespace engine {
namespace {

// Two opposite corners get known colours, and the four channels of the second all differ, so
// mixed-up axes or channel order would show after a round trip. The empty name makes the writer
// take the entry's name from the path: "t.png" gives "t", one byte, which the offset tests below
// count on.
std::shared_ptr<Texture2D> Checker() {
  auto t = std::make_shared<Texture2D>("", 2, 3);
  t->SetPixel32(0, 0, {255, 0, 0, 255});
  t->SetPixel32(1, 2, {1, 2, 3, 4});
  return t;
}

// One of each kind, with references between them.
BundleWriter SampleWriter() {
  BundleWriter w;
  auto texture = Checker();
  // The pivot and the 50 pixels per unit are set explicitly so the round trip can tell them from
  // defaults. 0.5 and 0.25 are exact in binary floating point, which is why the pivot can be
  // compared exactly.
  auto icon = std::make_shared<Sprite>("icon", texture, Rect(0, 0, 1, 2), Vector2(0.5f, 0.25f), 50.0f);
  auto frame = std::make_shared<Sprite>("frame", texture, Rect(1, 1, 1, 1), Vector2(0, 0));
  w.Add("Assets/Res/UI/Checker.png", texture);
  w.Add("Assets/Res/UI/Icon.png", icon);
  w.Add("Assets/Res/UI/Frame.png", frame);
  w.Add("Assets/Res/UI/Main.spriteatlas",
        std::make_shared<SpriteAtlas>("Main", "main", std::vector<std::shared_ptr<Sprite>>{icon, frame}));
  auto mat = std::make_shared<Material>("Ground", "Custom/Ground");
  mat->SetFloat("_Glossiness", 0.5f);
  mat->SetColor("_Color", Color(1, 0.5f, 0.25f, 1));
  mat->SetVector("_Tiling", Vector4(2, 2, 0, 0));
  mat->SetTexture("_MainTex", texture);
  // A texture property set to null must still be written: the load has to give a property that
  // exists and holds null, not one that is missing.
  mat->SetTexture("_Detail", nullptr);
  w.Add("Assets/Res/Mat/Ground.mat", mat);
  // The hex escape ends at "p" only because that is no hex digit; script text starting with a
  // letter from a to f would be swallowed into the last byte.
  w.Add("Assets/Lua/Main.lua.bytes", std::make_shared<TextAsset>("", std::string_view("\xEF\xBB\xBFprint('hi')")));
  w.Add("Assets/Res/map/MapRoot.prefab", std::make_shared<TemplateAsset>("", R"({"name":"MapRoot"})"));
  auto manifest = std::make_shared<AssetBundleManifest>();
  manifest->Add({"ui.ab", Hash128::Parse("0123456789abcdef0123456789abcdef"), {"common.ab"}});
  manifest->Add({"common.ab", Hash128::Parse("ffffffffffffffffffffffffffffffff"), {}});
  w.Add("AssetBundleManifest", manifest);
  w.Add("Assets/Res/Data/Track.asset", std::make_shared<OpaqueAsset>("", "KXW.TrackInfo", std::vector<uint8_t>{9, 8, 7}));
  w.AddScene("Assets/Scenes/World.scene", R"({"roots":[]})");
  w.Add("Assets/Res/Anim/Hero.controller",
        std::make_shared<AnimatorController>("", std::vector<std::string>{"Idle", "Run", "", "攻击"}));
  return w;
}

TEST(BundleFileTest, EveryKindRoundTrips) {
  BundleFile f = BundleFile::Parse(SampleWriter().ToBytes());
  // Ten kinds but eleven entries, because there are two sprites; they share a texture and both go
  // into the atlas.
  ASSERT_EQ(f.Entries().size(), 11u);

  auto texture = f.LoadAsset<Texture2D>("assets/res/ui/checker.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Name(), "Checker");  // the file name, case kept
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 3);
  EXPECT_EQ(texture->GetPixel32(1, 2), Color32(1, 2, 3, 4));

  auto icon = f.LoadAsset<Sprite>("assets/res/ui/icon.png");
  ASSERT_TRUE(icon && icon->Texture());
  EXPECT_EQ(icon->Name(), "icon");
  EXPECT_EQ(icon->GetRect(), Rect(0, 0, 1, 2));
  EXPECT_TRUE(icon->Pivot().ExactlyEquals({0.5f, 0.25f}));
  EXPECT_EQ(icon->PixelsPerUnit(), 50.0f);
  EXPECT_EQ(icon->Texture()->GetPixel32(0, 0), Color32(255, 0, 0, 255));

  auto atlas = f.LoadAsset<SpriteAtlas>("assets/res/ui/main.spriteatlas");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->Tag(), "main");
  ASSERT_EQ(atlas->SpriteCount(), 2u);
  ASSERT_TRUE(atlas->GetSprite("frame"));
  EXPECT_EQ(atlas->GetSprite("frame")->GetRect(), Rect(1, 1, 1, 1));
  // Sprite names inside an atlas are matched with their case, unlike bundle paths.
  EXPECT_EQ(atlas->GetSprite("Frame"), nullptr);
  // Both sprites of one load share one texture object.
  EXPECT_EQ(atlas->GetSprite("icon")->Texture(), atlas->GetSprite("frame")->Texture());

  auto mat = f.LoadAsset<Material>("assets/res/mat/ground.mat");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->ShaderName(), "Custom/Ground");
  EXPECT_EQ(mat->GetFloat("_Glossiness"), 0.5f);
  EXPECT_EQ(mat->GetColor("_Color"), Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(mat->GetVector("_Tiling"), Vector4(2, 2, 0, 0));
  ASSERT_TRUE(mat->GetTexture("_MainTex"));
  EXPECT_EQ(mat->GetTexture("_MainTex")->Width(), 2);
  EXPECT_TRUE(mat->HasProperty("_Detail"));
  EXPECT_EQ(mat->GetTexture("_Detail"), nullptr);

  auto script = f.LoadAsset<TextAsset>("assets/lua/main.lua.bytes");
  ASSERT_TRUE(script);
  // 3 bytes of mark and 11 of script make 14; Text() drops the mark, Bytes() does not.
  EXPECT_EQ(script->Bytes().size(), 14u);  // the byte-order mark stays in the bytes
  EXPECT_EQ(script->Text(), "print('hi')");

  auto prefab = f.LoadAsset("assets/res/map/maproot.prefab");
  EXPECT_TRUE(IsTemplate(prefab.get()));
  EXPECT_EQ(static_cast<TemplateAsset&>(*prefab).Json(), R"({"name":"MapRoot"})");
  EXPECT_FALSE(IsTemplate(texture.get()));

  auto manifest = f.LoadAsset<AssetBundleManifest>("assetbundlemanifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"ui.ab", "common.ab"}));
  EXPECT_EQ(manifest->GetAssetBundleHash("ui.ab").ToString(), "0123456789abcdef0123456789abcdef");
  // Asking for a bundle that the manifest does not list gives an invalid hash, not an exception.
  EXPECT_FALSE(manifest->GetAssetBundleHash("other.ab").IsValid());
  EXPECT_EQ(manifest->GetDirectDependencies("ui.ab"), std::vector<std::string>{"common.ab"});

  auto data = f.LoadAsset<OpaqueAsset>("assets/res/data/track.asset");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->TypeName(), "KXW.TrackInfo");
  EXPECT_EQ(data->Data(), (std::vector<uint8_t>{9, 8, 7}));

  auto controller = f.LoadAsset<AnimatorController>("assets/res/anim/hero.controller");
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->Name(), "Hero");
  EXPECT_EQ(controller->States(), (std::vector<std::string>{"Idle", "Run", "", "攻击"}));  // order and repeats kept
  // The typed LoadAsset is a dynamic cast, so asking for the wrong class gives null; this shows
  // that a controller has its own class and is not handed out as opaque data.
  EXPECT_EQ(f.LoadAsset<OpaqueAsset>("assets/res/anim/hero.controller"), nullptr);

  // Find and Payload are the way to a scene's JSON, since LoadAsset gives null for that kind.
  const BundleEntry* scene = f.Find("assets/scenes/world.scene");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->kind, AssetKind::Scene);
  EXPECT_EQ(f.LoadAsset("assets/scenes/world.scene"), nullptr);  // a scene is not an asset
  auto payload = f.Payload(*scene);
  EXPECT_EQ(std::string(payload.begin(), payload.end()), R"({"roots":[]})");
}

TEST(BundleFileTest, LookupIgnoresLetterCase) {
  BundleFile f = BundleFile::Parse(SampleWriter().ToBytes());
  for (const char* path : {"assets/res/ui/icon.png", "Assets/Res/UI/Icon.png", "ASSETS/RES/UI/ICON.PNG"}) {
    const BundleEntry* e = f.Find(path);
    ASSERT_NE(e, nullptr) << path;
    EXPECT_EQ(e->path, "assets/res/ui/icon.png");
    EXPECT_TRUE(f.LoadAsset<Sprite>(path)) << path;
  }
  // The path must match in full, extension included.
  EXPECT_EQ(f.Find("assets/res/ui/icon"), nullptr);
  EXPECT_EQ(f.LoadAsset("assets/res/ui/missing.png"), nullptr);
  EXPECT_EQ(f.LoadAsset<Texture2D>("assets/res/ui/icon.png"), nullptr);  // a sprite is no texture
}

TEST(BundleFileTest, ReferencesAcrossBundles) {
  auto shared = Checker();
  BundleWriter common;
  common.Add("Assets/Common/Atlas.png", shared);
  BundleFile commonFile = BundleFile::Parse(common.ToBytes());

  BundleWriter ui;
  // Externals are keyed by the object's address, so this must be the very texture that the sprite
  // below holds; an equal copy would not be recognised.
  ui.AddExternal(*shared, "Assets/Common/Atlas.png");
  ui.Add("Assets/UI/Button.png", std::make_shared<Sprite>("button", shared, Rect(0, 0, 2, 2), Vector2(0.5f, 0.5f)));
  BundleFile uiFile = BundleFile::Parse(ui.ToBytes());

  // Alone, the reference cannot be resolved and loads as null.
  auto alone = uiFile.LoadAsset<Sprite>("assets/ui/button.png");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->Texture(), nullptr);
  // The loader resolves through the bundle that holds it.
  auto fromCommon = commonFile.LoadAsset<Texture2D>("assets/common/atlas.png");
  auto resolved = std::dynamic_pointer_cast<Sprite>(uiFile.LoadAsset(
      "assets/ui/button.png", [&](const std::string& path, AssetKind kind) -> std::shared_ptr<Object> {
        // The resolver is told which kind the reference needs, and it gets the path in lower case
        // although AddExternal was given mixed case.
        EXPECT_EQ(kind, AssetKind::Texture);
        return path == "assets/common/atlas.png" ? fromCommon : nullptr;
      }));
  ASSERT_TRUE(resolved);
  // Compares pointers: the sprite must hold the object that the resolver returned, not a second
  // decoded copy.
  EXPECT_EQ(resolved->Texture(), fromCommon);

  BundleWriter undeclared;
  // Add accepts the sprite even though its texture has no path yet, because the texture could
  // still be added or declared later. Only ToBytes can tell that the reference has nowhere to
  // point, so the throw is expected there.
  undeclared.Add("a.png", std::make_shared<Sprite>("a", Checker(), Rect(), Vector2()));
  EXPECT_THROW(undeclared.ToBytes(), BundleFileError);
}

TEST(BundleFileTest, WriterRefusesBadEntries) {
  BundleWriter w;
  w.Add("Assets/A.txt", std::make_shared<TextAsset>("", std::string_view("a")));
  // Both paths become "assets/a.txt" in lower case, so the second is a repeat.
  EXPECT_THROW(w.Add("assets/a.TXT", std::make_shared<TextAsset>("", std::string_view("b"))), ArgumentError);
  EXPECT_THROW(w.Add("", std::make_shared<TextAsset>("", std::string_view("b"))), ArgumentError);
  EXPECT_THROW(w.Add("b.txt", nullptr), ArgumentError);
  EXPECT_THROW(w.Add("c.txt", std::make_shared<Object>("plain")), ArgumentError);
  // A refused Add must leave no half-made entry behind; only the first one counts.
  EXPECT_EQ(w.EntryCount(), 1u);
}

TEST(BundleFileTest, FileOnDiskAndItsHash) {
  TempFolder dir("bundle");
  std::string path = dir / "ui.ab";
  BundleWriter w = SampleWriter();
  w.WriteFile(path);
  BundleFile f = BundleFile::Open(path);
  EXPECT_EQ(f.Entries().size(), 11u);
  EXPECT_EQ(f.ContentHash(), Hash128::Compute(File::ReadAllBytes(path)));
  EXPECT_EQ(f.ContentHash(), Hash128::Compute(w.ToBytes()));  // the same assets give the same bytes
  // A file that cannot be read is an IoError; BundleFileError is kept for bytes that are there but
  // wrong.
  EXPECT_THROW(BundleFile::Open(dir / "missing.ab"), IoError);
}

// Returns the message of the BundleFileError raised by parsing or, when loadPath is given, by
// loading that asset; an empty string means neither raised one. A load that merely gives null also
// counts as no error, and other exception types pass through and fail the test.
std::string ErrorOf(std::vector<uint8_t> bytes, const char* loadPath = nullptr) {
  try {
    BundleFile f = BundleFile::Parse(std::move(bytes), "test.ab");
    if (loadPath) f.LoadAsset(loadPath);
  } catch (const BundleFileError& e) {
    return e.what();
  }
  return "";
}

// Writes v with its lowest byte first, as the format stores integers: 0xFFFF becomes FF FF 00 00.
// It overwrites four bytes in place, so at + 4 must not exceed the size of b.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(BundleFileTest, TruncatedAndCorruptFilesGiveClearErrors) {
  BundleWriter one;
  one.Add("t.png", Checker());
  const std::vector<uint8_t> good = one.ToBytes();
  // The untouched file must load without error, or the failures below would prove nothing.
  ASSERT_EQ(ErrorOf(good, "t.png"), "");
  // Header 24 bytes; the index: kind at 24, path length at 25, "t.png" at 29,
  // name length at 34, "t" at 38, offset at 39, length at 47; data from 55.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_NE(ErrorOf(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), "t.png"), "") << n;

  struct Case { const char* what; size_t at; uint32_t value; const char* message; };
  // The data is 33 bytes here (4 + 4 + 1 + 2*3*4), so 0xFFFF is far outside it as offset or
  // length. Index size 10 instead of 31 makes the parts add up to 67 bytes while the file has 88.
  // Each row breaks one field, and its message shows which check caught it.
  const Case cases[] = {
      {"magic", 0, 0x46425859, "wrong magic"},
      {"version", 4, 2, "unsupported bundle version 2"},
      {"entry count", 8, 1000, "exceeds the index"},
      {"index size", 12, 10, "sizes do not match"},
      {"kind", 24, 0x0C0C0C0C, "unknown asset kind"},
      {"path length", 25, 0xFFFFFF, "exceeds"},
      {"empty path", 25, 0, "without a path"},
      {"offset", 39, 0xFFFF, "lies outside the data"},
      {"length", 47, 0xFFFF, "lies outside the data"},
      {"texture width", 55, 0, "out of range"},
      {"texture height", 59, 100000, "out of range"},
      {"texture format", 63, 7, "unknown texture format 7"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    // These two fields are a single byte. A four-byte write would also spoil the path length after
    // the kind, or the first pixel after the format, and another check might fire first.
    if (std::string_view(c.what) == "kind" || std::string_view(c.what) == "texture format") {
      bad[c.at] = static_cast<uint8_t>(c.value);
    } else {
      PutU32(bad, c.at, c.value);
    }
    std::string error = ErrorOf(bad, "t.png");
    EXPECT_NE(error, "") << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.rfind("test.ab", 0), 0u) << c.what << ": " << error;  // names the file
  }

  // Offset 29 is the first byte of the path. No load path is passed, so Parse itself must refuse
  // it.
  std::vector<uint8_t> upper = good;
  upper[29] = 'T';
  EXPECT_NE(ErrorOf(upper).find("not in lower case"), std::string::npos);
  std::vector<uint8_t> extra = good;
  extra.push_back(0);
  EXPECT_NE(ErrorOf(extra).find("sizes do not match"), std::string::npos);
}

TEST(BundleFileTest, PayloadsMustBeConsumedExactly) {
  BundleWriter w;
  w.Add("t.png", Checker());
  std::vector<uint8_t> bytes = w.ToBytes();
  // A texture that claims fewer pixels than it carries.
  PutU32(bytes, 59, 2);
  // With height 2 the texture takes 2*2*4 = 16 pixel bytes of the 24 present, which leaves one row
  // of 8 unread.
  EXPECT_NE(ErrorOf(bytes, "t.png").find("bytes after the texture"), std::string::npos);
  // Listed twice.
  BundleWriter twice;
  twice.Add("a.txt", std::make_shared<TextAsset>("", std::string_view("x")));
  twice.Add("b.txt", std::make_shared<TextAsset>("", std::string_view("y")));
  std::vector<uint8_t> dup = twice.ToBytes();
  // Second entry's path byte: 24 + (1 + 4 + 5 + 4 + 1 + 16) + 1 + 4.
  dup[24 + 31 + 5] = 'a';
  // The patch turns "b.txt" into "a.txt" at byte 60, so the index holds the same path twice.
  EXPECT_NE(ErrorOf(dup).find("listed twice"), std::string::npos);
}

TEST(BundleFileTest, AnimatorControllerPayloadIsBoundsChecked) {
  BundleWriter w;
  w.Add("c.controller", std::make_shared<AnimatorController>("c", std::vector<std::string>{"Idle", "Run"}));
  const std::vector<uint8_t> good = w.ToBytes();
  ASSERT_EQ(ErrorOf(good, "c.controller"), "");
  // Header 24 bytes, index 1 + 4 + 12 + 4 + 1 + 8 + 8 = 38; the payload from 62:
  // the layer count, "Base Layer" at 66, weight at 80, IK pass at 84, the
  // state count at 85, the first state's name at 89, its clip at 97, its
  // length at 105, loop at 109, speed at 110, event count at 114; the second
  // state from 118; the parameter count at 145.
  ASSERT_EQ(good.size(), 149u);
  struct Case { const char* what; size_t at; uint32_t value; const char* message; };
  // Length 200 is within the 4096 limit but runs past the 149-byte file, hence "truncated"; 5000
  // breaks both rules, and its message shows that the limit is checked first. The last two values
  // are the bit patterns of a NaN and of positive infinity.
  const Case cases[] = {
      {"count beyond the data", 62, 1000, "count 1000 exceeds the data"},
      {"name beyond the data", 89, 200, "truncated"},
      {"name beyond the limit", 118, 5000, "exceeds 4096"},
      {"a length that is no number", 105, 0x7FC00000u, "a clip length is not a finite number"},
      {"an infinite speed", 110, 0x7F800000u, "a state speed is not a finite number"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    PutU32(bad, c.at, c.value);
    std::string error = ErrorOf(bad, "c.controller");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // An error in a payload names the asset as well as the file.
    EXPECT_EQ(error.rfind("test.ab c.controller", 0), 0u) << c.what << ": " << error;
  }

  // One byte over the limit that the reader enforces, so the writer must refuse a name it could
  // not read back.
  BundleWriter tooLong;
  tooLong.Add("c.controller",
              std::make_shared<AnimatorController>("c", std::vector<std::string>{std::string(BundleFile::kMaxPathBytes + 1, 'a')}));
  EXPECT_THROW(tooLong.ToBytes(), BundleFileError);
}

}  // namespace
}  // namespace engine
