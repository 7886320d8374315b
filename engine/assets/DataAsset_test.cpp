/*
 * Checks data-asset kinds along the path a game uses: a kind is registered with its JSON fields,
 * opaque entries are written into a bundle, and typed loads from that bundle give decoded objects.
 * A second test calls the registry directly, with decoders of its own, to cover replacement and
 * errors.
 */
#include "engine/assets/DataAsset.h"

#include <gtest/gtest.h>

#include "engine/anim/CurveCodec.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/runtime/EngineTesting.h"

namespace engine {
namespace {

// The wake counter and the speed seen at waking are not registered as JSON fields; they record how
// often the hook ran and whether the fields had been read by then.
struct TestTrack : DataAsset {
  float speed = 1.0f;
  std::string label = "none";
  Curve height;
  int wakes = 0;
  float speedAtWake = 0.0f;
  void Awake() override {
    ++wakes;
    speedAtWake = speed;
  }
};

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class DataAssetTest : public testing::EngineTest {
 protected:
  DataAssetTest() {
    // The registration object is a temporary, but the registered decoder shares its field table,
    // so fields chained on after the registration still reach the decoder. The fixture is built
    // for each test, and a repeated registration replaces the former one.
    JsonDataAssetType<TestTrack>("testtrack")
        .Field("speed", &TestTrack::speed)
        .Field("label", &TestTrack::label)
        .Field("height", &TestTrack::height);
  }
};

TEST_F(DataAssetTest, ABundleDecodesEachEntryOnceIntoOneSharedWokenObject) {
  BundleWriter w;
  w.Add("Assets/Data/Arc.testtrack",
        std::make_shared<OpaqueAsset>("", "testtrack", Bytes(R"({"speed": 4, "height": {"keys": [[0, 0], [1, 2]]}})")));
  w.Add("Assets/Data/Plain.testtrack", std::make_shared<OpaqueAsset>("", "testtrack", Bytes("{}")));
  // This entry and the next two fail for different reasons: a string where a number belongs, a
  // misspelt field name, and text that is not JSON.
  w.Add("Assets/Data/Bad.testtrack", std::make_shared<OpaqueAsset>("", "testtrack", Bytes(R"({"speed": "fast"})")));
  w.Add("Assets/Data/Odd.testtrack", std::make_shared<OpaqueAsset>("", "testtrack", Bytes(R"({"sped": 1})")));
  w.Add("Assets/Data/Broken.testtrack", std::make_shared<OpaqueAsset>("", "testtrack", Bytes("{")));
  w.Add("Assets/Data/Other.unknownkind", std::make_shared<OpaqueAsset>("", "unknownkind", Bytes("raw")));
  auto bundle = AssetBundle::LoadFromMemory(w.ToBytes(), "data.ab");
  // The bad entries do not stop the bundle from loading; their errors come up when each is asked
  // for.
  ASSERT_NE(bundle, nullptr);

  auto arc = bundle->LoadAsset<TestTrack>("assets/data/arc.testtrack");
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->Name(), "Arc");
  EXPECT_EQ(arc->speed, 4.0f);
  EXPECT_EQ(arc->speedAtWake, 4.0f);  // woken after its fields were read
  EXPECT_EQ(arc->label, "none");      // missing fields keep their defaults
  // The keys give 0 at time 0 and 2 at time 1, so halfway between them the curve is at 1.
  EXPECT_NEAR(arc->height.Evaluate(0.5f), 1.0f, 1e-5f);
  EXPECT_EQ(bundle->LoadAsset<TestTrack>("ASSETS/DATA/ARC.TESTTRACK"), arc);
  EXPECT_EQ(bundle->LoadAsset("assets/data/arc.testtrack", AssetType::Any()), arc);
  // A decoded entry no longer answers to its opaque type; the typed object has taken its place.
  EXPECT_EQ(bundle->LoadAsset<OpaqueAsset>("assets/data/arc.testtrack"), nullptr);
  arc->speed = 9;  // users change the shared object
  EXPECT_EQ(bundle->LoadAsset<TestTrack>("assets/data/arc.testtrack")->speed, 9.0f);
  EXPECT_EQ(arc->wakes, 1);

  // A decoder's exception does not reach the caller of a bundle load: the load gives null and the
  // reason goes to the log.
  for (const char* bad : {"assets/data/bad.testtrack", "assets/data/odd.testtrack", "assets/data/broken.testtrack"})
    EXPECT_EQ(bundle->LoadAsset<TestTrack>(bad), nullptr) << bad;
  EXPECT_TRUE(WasLogged(LogType::Error, "bad.testtrack cannot be loaded"));
  EXPECT_TRUE(WasLogged(LogType::Error, "has no field sped"));
  EXPECT_NE(bundle->LoadAsset<TestTrack>("assets/data/plain.testtrack"), nullptr);
  auto other = bundle->LoadAsset<OpaqueAsset>("assets/data/other.unknownkind");
  ASSERT_NE(other, nullptr);  // kinds nobody registered stay opaque
  EXPECT_EQ(other->TypeName(), "unknownkind");
}

TEST_F(DataAssetTest, KindsAreListedAndReplaceable) {
  // The speed is taken from the byte count, so the three bytes of "abc" must give 3, which proves
  // that this decoder ran on the given bytes.
  DataAssetKinds::Register("test.counted", [](std::span<const uint8_t> b) {
    auto t = std::make_shared<TestTrack>();
    t->speed = static_cast<float>(b.size());
    return t;
  });
  auto names = DataAssetKinds::TypeNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "test.counted"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "testtrack"), names.end());
  auto o = DataAssetKinds::Decode("test.counted", "n", Bytes("abc"));
  EXPECT_EQ(static_cast<TestTrack&>(*o).speed, 3.0f);
  EXPECT_EQ(o->Name(), "n");
  // The replacement gives null, so the same call that worked above now throws.
  DataAssetKinds::Register("test.counted", [](std::span<const uint8_t>) { return nullptr; });
  EXPECT_THROW(DataAssetKinds::Decode("test.counted", "n", Bytes("abc")), ArgumentError);
  EXPECT_THROW(DataAssetKinds::Decode("test.none", "n", Bytes("abc")), ArgumentError);
  // The names were listed before the replacement; an equal count shows that neither replacing a
  // kind nor asking for an unknown one adds an entry.
  EXPECT_EQ(DataAssetKinds::TypeNames().size(), names.size());
}

}  // namespace
}  // namespace engine
