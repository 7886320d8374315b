/*
 * Tests building, describing and loading scenes with two component types made for the purpose.
 * Turret has a field for most kinds of codec and records in Awake what it held by then, which
 * shows whether fields were set before waking. PrefabTest works on descriptions held in memory and
 * needs an active scene to place them in; PackageSceneTest writes scene files to a temporary
 * package and starts the engine on them. Refusals are checked twice over: by the logged text and
 * by the values left in place.
 */
#include "engine/prefab/Prefab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/TempFolder.h"
#include "engine/prefab/ComponentType.h"
#include "engine/prefab/FrameLogger.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace prefabtest {

enum class Mode { Idle = 0, Hunt = 2 };

// The setter multiplies by ten, so a test can tell that a value went through it and not straight
// into the field: 20 in the description becomes 200.
class Marker : public engine::Component {
 public:
  int Level() const { return level_; }
  void SetLevel(int v) { level_ = v * 10; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Marker>(); }

 private:
  int level_ = 0;
};

// Notes, when it wakes, what its fields were by then.
class Turret : public engine::Behaviour {
 public:
  float range = 1;
  int ammo = 0;
  std::string label;
  bool armed = false;
  Mode mode = Mode::Idle;
  engine::Vector3 aim;
  engine::Color tint;
  std::vector<int> ids;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<engine::Transform> pivot;
  engine::Ref<Marker> partner;
  // Stays -1 until Awake runs. The default range is 1, so a Turret that woke without its fields
  // set would show 1 instead.
  float rangeAtAwake = -1;
  bool partnerAtAwake = false;

  void Awake() override {
    rangeAtAwake = range;
    partnerAtAwake = static_cast<bool>(partner);
  }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Turret>(); }
};

void Register() {
  using engine::prefab::ComponentType;
  ComponentType<Turret>("Test.Turret")
      .Field("range", &Turret::range)
      .Field("ammo", &Turret::ammo)
      .Field("label", &Turret::label)
      .Field("armed", &Turret::armed)
      .Field("mode", &Turret::mode)
      .Field("aim", &Turret::aim)
      .Field("tint", &Turret::tint)
      .Field("ids", &Turret::ids)
      .Field("target", &Turret::target)
      .Field("pivot", &Turret::pivot)
      .Field("partner", &Turret::partner);
  // Goes through Property, not Field, because level_ is private and has accessors.
  ComponentType<Marker>("Test.Marker").Property("level", &Marker::Level, [](Marker& m, int v) { m.SetLevel(v); });
}

}  // namespace prefabtest

namespace engine::prefab {
namespace {

using prefabtest::Turret;

// Spells out every property and registered field, defaults included, because Describe writes them
// all and the round trip compares whole descriptions. Base's references point at objects that come
// later in the text, which works only if fields are set after all objects and components exist.
const char* kBase = R"({"objects": [
  {"name": "Base", "active": true, "layer": 3, "tag": "Untagged",
   "transform": {"position": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068], "scale": [1, 1, 1]},
   "components": [
     {"type": "Test.Turret", "enabled": true, "fields": {
        "range": 12.5, "ammo": 7, "label": "north", "armed": true, "mode": 2,
        "aim": [0, 1, 0], "tint": [1, 0.5, 0.25, 1], "ids": [4, 5],
        "target": {"ref": "Base/Gun/Barrel"}, "pivot": {"ref": "Base/Gun"}, "partner": {"ref": "Base/Gun"}}}],
   "children": [
     {"name": "Gun", "active": true, "layer": 0, "tag": "Player",
      "transform": {"position": [0, 1, 0], "rotation": [0, 0, 0, 1], "scale": [2, 2, 2]},
      "components": [
        {"type": "Test.Turret", "enabled": false, "fields": {
           "range": 3, "ammo": 0, "label": "", "armed": false, "mode": 0, "aim": [0, 0, 0], "tint": [0, 0, 0, 0],
           "ids": [], "target": null, "pivot": null, "partner": null}},
        {"type": "Test.Marker", "enabled": true, "fields": {"level": 20}}],
      "children": [
        {"name": "Barrel", "active": false, "layer": 0, "tag": "Untagged",
         "transform": {"position": [0, 0, 1], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]},
         "components": [], "children": []}]}]}]})";

class PrefabTest : public engine::testing::EngineTest {
 protected:
  PrefabTest() {
    prefabtest::Register();
    // Makes "Main" the active scene, where Build puts roots when it is given neither scene nor
    // parent.
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(PrefabTest, ADescriptionRoundTripsThroughTheFactory) {
  SceneDescription d = SceneDescription::Parse(kBase);
  std::vector<SceneObject*> roots = Builder::Build(d);
  ASSERT_EQ(roots.size(), 1u);
  SceneObject* base = roots[0];
  EXPECT_EQ(base->GetScene(), SceneManager::ActiveScene());
  SceneObject* gun = base->GetTransform()->Find("Gun")->GetSceneObject();
  SceneObject* barrel = gun->GetTransform()->Find("Barrel")->GetSceneObject();

  auto* t = base->GetComponent<Turret>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->range, 12.5f);
  // Awake copied 12.5; a value of 1 would mean that it ran before the fields were set.
  EXPECT_EQ(t->rangeAtAwake, 12.5f);  // fields were set before it woke
  EXPECT_TRUE(t->partnerAtAwake);     // references too, even to objects described after it
  EXPECT_EQ(t->mode, prefabtest::Mode::Hunt);
  EXPECT_EQ(t->tint, Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(t->ids, (std::vector<int>{4, 5}));
  EXPECT_EQ(t->target.Get(), barrel);
  EXPECT_EQ(t->pivot.Get(), gun->GetTransform());
  // The description names only the object "Base/Gun"; the field's type picks the Marker on it,
  // past the Turret that comes first.
  EXPECT_EQ(t->partner.Get(), gun->GetComponent<prefabtest::Marker>());
  EXPECT_FALSE(gun->GetComponent<Turret>()->Enabled());
  EXPECT_EQ(gun->GetComponent<prefabtest::Marker>()->Level(), 200);
  EXPECT_EQ(base->Layer(), 3);
  EXPECT_EQ(gun->Tag(), "Player");
  EXPECT_EQ(gun->GetTransform()->LocalScale(), Vector3(2, 2, 2));
  EXPECT_FALSE(barrel->ActiveSelf());

  // Describe reads the level through the getter and so writes 200, where the source text has 20.
  // The index 1 below is the Marker: the transform is not among the described components, so the
  // Turret is 0.
  SceneDescription back = Describe({base});
  // The setter scales what it is given; everything else reads back as written.
  back.objects[0].children[0].components[1].fields["level"] = 20;
  EXPECT_TRUE(back == d) << back.ToText();
}

// One component mixes good and bad fields, to show that a refusal stops neither the fields after
// it nor the component after an unknown one.
TEST_F(PrefabTest, WhatCannotBeSetIsLoggedAndLeftOut) {
  auto d = SceneDescription::Parse(R"({"objects": [{"name": "A", "components": [
      {"type": "Test.Nothing"},
      {"type": "Test.Turret", "fields": {"range": "far", "ammo": 2.5, "missing": 1, "label": "kept",
                                          "target": {"ref": "A/Nowhere"}, "aim": [1, 2]}}]}]})");
  SceneObject* a = Builder::Build(d).front();
  auto* t = a->GetComponent<Turret>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->label, "kept");
  // The default from the class, since "far" never reached the field.
  EXPECT_EQ(t->range, 1.0f);
  EXPECT_EQ(t->ammo, 0);
  struct Expect {
    LogType type;
    const char* text;
  };
  // "ammo" is given 2.5, which is a number but not a JSON integer, hence the wording "an integer,
  // not a number". "aim" fails on its length, two elements where a Vector3 takes three.
  const Expect expected[] = {
      {LogType::Error, "A: no component type named Test.Nothing"},
      {LogType::Warning, "field \"range\" of Test.Turret must be a number, not a string"},
      {LogType::Warning, "field \"ammo\" of Test.Turret must be an integer, not a number"},
      {LogType::Warning, "Test.Turret has no field \"missing\""},
      {LogType::Warning, "no object at \"A/Nowhere\""},
      {LogType::Warning, "field \"aim\" of Test.Turret must be an array of numbers"},
  };
  for (const auto& e : expected) EXPECT_TRUE(WasLogged(e.type, e.text)) << e.text;
}

// The values lie just or far outside the field's type. Cut to 32 bits, 4294967297 (2^32 + 1) would
// become 1 and 18446744073709551615 (2^64 - 1) would become -1; -2147483649 is one below the
// smallest int, and 1e39 is above the largest float, about 3.4e38.
TEST_F(PrefabTest, NumbersTheFieldCannotHoldAreRefusedNotWrapped) {
  const struct {
    const char* fields;
    const char* warning;
  } cases[] = {
      {R"("ammo": 4294967297)", "field \"ammo\" of Test.Turret must be an integer in the field's range"},
      {R"("ammo": -2147483649)", "field \"ammo\" of Test.Turret must be an integer in the field's range"},
      {R"("mode": 9999999999)", "field \"mode\" of Test.Turret must be an integer in the field's range"},
      {R"("ids": [1, 18446744073709551615])", "field \"ids\" of Test.Turret must be an integer in the field's range"},
      {R"("range": 1e39)", "field \"range\" of Test.Turret must be a number in the field's range"},
      {R"("tint": [1, 1, -1e300, 1])", "field \"tint\" of Test.Turret must be a number in the field's range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // Without this, a warning from an earlier case could satisfy the check for this one, as both
    // "ammo" cases expect the same text.
    logged.clear();
    auto d = SceneDescription::Parse(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Test.Turret", "fields": {)") +
                                     c.fields + "}}]}]}");
    auto* t = Builder::Build(d).front()->GetComponent<Turret>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ammo, 0);
    EXPECT_EQ(t->mode, prefabtest::Mode::Idle);
    // In the "ids" case the 1 before the bad element is valid, yet it is not kept either: the list
    // is read into a temporary first.
    EXPECT_TRUE(t->ids.empty());
    EXPECT_EQ(t->range, 1.0f);
    EXPECT_EQ(t->tint, Color());
    EXPECT_TRUE(WasLogged(LogType::Warning, c.warning));
  }
  // The edges of the range are values like any other.
  auto d = SceneDescription::Parse(R"({"objects": [{"name": "B", "components": [{"type": "Test.Turret",
      "fields": {"ammo": -2147483648, "ids": [2147483647], "range": 3.4e38}}]}]})");
  auto* t = Builder::Build(d).front()->GetComponent<Turret>();
  // The smallest int goes through the signed branch of the range check and the largest, in "ids",
  // through the unsigned one.
  EXPECT_EQ(t->ammo, INT32_MIN);
  EXPECT_EQ(t->ids, std::vector<int>{INT32_MAX});
  EXPECT_EQ(t->range, 3.4e38f);
}

// The holder is inactive while the units are built, which separates being placed from waking.
TEST_F(PrefabTest, TemplatesInstantiateUnderAParentAndWakeWithIt) {
  SceneObject* holder = SceneObject::Create("Holder");
  holder->SetActive(false);
  auto templ = SceneDescription::Parse(
      R"({"objects": [{"name": "Unit", "components": [{"type": "Test.Turret", "fields": {"range": 4}}],
          "children": [{"name": "Off", "active": false, "components": [{"type": "Test.Turret"}]}]}]})");
  SceneObject* a = Instantiate(templ, holder->GetTransform());
  // Uses the same description again: instantiating reads the template and does not use it up.
  SceneObject* b = Instantiate(templ, holder->GetTransform());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(holder->GetTransform()->ChildCount(), 2u);
  EXPECT_EQ(a->GetComponent<Turret>()->rangeAtAwake, -1.0f);  // the parent is inactive: not woken yet
  holder->SetActive(true);
  // The fields were set while the unit slept, so Awake sees 4 when the holder is activated.
  EXPECT_EQ(a->GetComponent<Turret>()->rangeAtAwake, 4.0f);
  auto* off = a->GetTransform()->Find("Off")->GetSceneObject()->GetComponent<Turret>();
  EXPECT_EQ(off->rangeAtAwake, -1.0f);  // inactive child stays asleep

  // Two roots are refused before anything is built.
  EXPECT_EQ(Instantiate(SceneDescription::Parse(R"({"objects": [{"name": "A"}, {"name": "B"}]})")), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "a template has one root object, not 2"));
}

// Joining paths with / drops the left side when the right one is absolute, so "/etc/passwd" would
// leave the package altogether if it were not refused.
TEST(SceneFileTest, OnlyPlainNamesReachThePackage) {
  EXPECT_EQ(SceneFile("pkg", "Boot"), (std::filesystem::path("pkg") / "Scenes" / "Boot.scene").string());
  for (const char* bad : {"", ".", "..", "../Boot", "a/b", "a\\b", "/etc/passwd", "c:x"}) {
    EXPECT_EQ(SceneFile("pkg", bad), "") << bad;
  }
  // The length 3 keeps the NUL inside the name; built from the bare literal, the string would be
  // just "a", which is a valid name.
  EXPECT_EQ(SceneFile("pkg", std::string("a\0b", 3)), "");
}

class PackageSceneTest : public engine::testing::EngineTest {
 protected:
  // WriteScene opens files but makes no folders, so Scenes has to exist first.
  PackageSceneTest() {
    prefabtest::Register();
    std::filesystem::create_directories(package.Path() + "/Scenes");
  }
  void WriteScene(const std::string& name, const std::string& text) {
    std::ofstream(package.Path() + "/Scenes/" + name + kSceneExtension) << text;
  }
  // The loader is installed before Engine::Start, which loads the first scene through it.
  Scene* Start(const std::string& first) {
    InstallSceneLoader();
    EngineOptions options;
    options.packageDir = package.Path();
    options.dataDir = package.Path() + "/data";
    options.firstScene = first;
    options.logLevel = 3;
    Scene* s = Engine::Start(options);
    Log::SetConsoleEcho(false);
    return s;
  }
  engine::TempFolder package;
};

// Covers the whole way from file to running component: the name finds the file, the description
// sets FrameLogger's fields, and the frames drive its Update.
TEST_F(PackageSceneTest, TheFirstSceneLoadsFromThePackageAndRuns) {
  WriteScene("Boot", R"({"objects": [{"name": "Boot", "components": [
      {"type": "engine.FrameLogger", "fields": {"message": "loop running", "everyFrames": 2}}]}]})");
  Scene* scene = Start("Boot");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->Name(), "Boot");
  ASSERT_EQ(scene->RootCount(), 1u);
  EXPECT_EQ(scene->RootObjects()[0]->Name(), "Boot");
  // With everyFrames 2 the logger writes on its second and fourth updates; the last one is checked
  // below.
  player.StepFrames(4, 0.02);
  EXPECT_TRUE(WasLogged(LogType::Log, "Boot: loop running"));
  EXPECT_TRUE(WasLogged(LogType::Log, "Boot: loop running, frame 4"));
}

// The cases fail at different steps of the load: no such file, text that does not parse into a
// description, and a name that is refused before a file is looked for. Start still returns a scene
// each time, with no roots in it.
TEST_F(PackageSceneTest, AMissingOrBrokenSceneIsLoggedAndStaysEmpty) {
  WriteScene("Broken", R"({"objects": [{"name": 3}]})");
  struct Case {
    const char* scene;
    const char* logged;
  };
  const Case cases[] = {
      {"Missing", "the package has no scene Missing"},
      {"Broken", "objects[0].name: must be a string"},
      {"../Boot", "\"../Boot\" is not a scene name"},
  };
  for (const auto& c : cases) {
    // Each case starts the engine anew, so the previous run is reset first.
    Engine::ResetForTests();
    Scene* scene = Start(c.scene);
    ASSERT_NE(scene, nullptr) << c.scene;
    EXPECT_EQ(scene->RootCount(), 0u) << c.scene;
    EXPECT_TRUE(WasLogged(LogType::Error, c.logged)) << c.scene;
  }
}

}  // namespace
}  // namespace engine::prefab
