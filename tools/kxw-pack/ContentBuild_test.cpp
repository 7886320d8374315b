/*
 * Checks that a bad layout or asset stops the content build with an error that names the fault. A
 * set of deliberately broken assets is written once; each table row then replaces the layout file,
 * calls the build in-process and looks for its text in the BuildError. At the end the packing
 * program runs on the layout the last row left behind, which ties its exact output to the order of
 * the table.
 */
#include "tools/kxw-pack/ContentBuild.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/io/TempFolder.h"
#include "tools/kxw-pack/PackTesting.h"

namespace {

// An assets folder and a layout under a fresh folder, packed into its cdn/.
class ContentBuildTest : public ::testing::Test {
 protected:
  // WriteFile creates the parent folders, so a nested path can be given at once: Res/a.txt lands
  // in assets/Res/a.txt under root, while layout.json lies outside the assets.
  void Write(const std::string& rel, std::string_view text) const {
    kxwpack::testing::WriteFile(root / ("assets/" + rel), text);
  }
  engine::TempFolder root;
};

TEST_F(ContentBuildTest, RefusesBadLayoutsWithAClearError) {
  // The valid asset, for rows whose fault lies in the layout. Each broken asset below is named by
  // a single row, so its error cannot come up in another.
  Write("Res/a.txt", "a");
  Write("Res/bad.prefab", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
  Write("Anim/twice.controller", R"({"states": ["Idle", "Run", "Idle"]})");
  Write("Anim/unnamed.controller", R"({"states": ["Idle", ""]})");
  Write("Anim/nostates.controller", "{}");
  Write("Anim/numbers.controller", R"({"states": [1, 2]})");
  // The layer is valid, which leaves the parameter as the only fault: vector is none of float,
  // int, bool and trigger.
  Write("Anim/badtype.controller",
        R"({"layers": [{"name": "B", "states": [{"name": "a"}]}], "parameters": [{"name": "p", "type": "vector"}]})");
  Write("Anim/still.controller", R"({"layers": [{"name": "B", "states": [{"name": "a", "length": 0}]}]})");
  // The long form of the fault in twice.controller; here the message must name the layer as well.
  Write("Anim/again.controller", R"({"layers": [{"name": "B", "states": [{"name": "a"}, {"name": "a"}]}]})");
  Write("Atlas/numbered.spriteatlas", R"({"tag": 1, "sprites": []})");
  struct Case {
    const char* layout;
    // A part of the error text; for a faulty asset it mostly starts with the asset's path, so the
    // row also checks that the right file is blamed.
    const char* message;
  };
  // The bad.prefab row must stay last, because the program run after the loop reuses its layout.
  // The ".." rows put it at the start, in the middle and at the end, and once before a backslash,
  // which JSON writes as two.
  const Case cases[] = {
      {R"({"version": "1.0.0", "bundles": [], "extra": 1})", "unknown key \"extra\""},
      {R"({"bundles": []})", "\"version\""},
      {R"({"version": "1.0.0", "bundles": [{"name": "../x.ab", "assets": ["Res/a.txt"]}]})", "plain lower-case file name"},
      {R"({"version": "1.0.0", "bundles": [{"name": "UI.ab", "assets": ["Res/a.txt"]}]})", "plain lower-case file name"},
      {R"({"version": "../1.0.0", "bundles": []})", "the version holds no \"..\" part"},
      {R"({"version": "1.0/..", "bundles": []})", "the version holds no \"..\" part"},
      {R"({"version": "1.0.0", "prefix": "Assets/../../", "bundles": []})", "the prefix holds no \"..\" part"},
      {R"({"version": "1.0.0", "prefix": "..\\x/", "bundles": []})", "the prefix holds no \"..\" part"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Res/a.txt"]}, {"name": "b.ab", "assets": ["Res/a.txt"]}]})",
       "is in both a.ab and b.ab"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["../outside"]}]})", "not inside the assets folder"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Nope"]}]})", "neither a file nor a folder"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Res/a.txt"], "dependencies": ["b.ab"]}]})",
       "which the layout does not name"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/twice.controller"]}]})",
       "Anim/twice.controller: the state Idle is named twice"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/unnamed.controller"]}]})",
       "Anim/unnamed.controller: a state without a name"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/nostates.controller"]}]})",
       "Anim/nostates.controller: \"layers\" or \"states\" is missing"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/badtype.controller"]}]})",
       "Anim/badtype.controller: parameter p: \"type\" must be"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/still.controller"]}]})",
       "Anim/still.controller: layer B: state a: \"length\" must be above 0"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/again.controller"]}]})",
       "Anim/again.controller: layer B: the state a is named twice"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Anim/numbers.controller"]}]})",
       "\"states\" must be an array of strings"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Atlas/numbered.spriteatlas"]}]})",
       "Atlas/numbered.spriteatlas: \"tag\" must be a text"},
      {R"({"version": "1.0.0", "bundles": [{"name": "a.ab", "assets": ["Res/bad.prefab"]}]})", "one root object"},
  };
  for (const Case& c : cases) {
    kxwpack::testing::WriteFile(root / "layout.json", c.layout);
    try {
      kxwpack::Build({root / "assets", root / "layout.json", "", root / "cdn"});
      // Records the failure and goes on, so one run reports every row that built by mistake.
      ADD_FAILURE() << "built " << c.layout;
    } catch (const kxwpack::BuildError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.layout << "\n" << e.what();
    }
  }
  // The program says the same and fails.
  auto run = kxwpack::testing::RunPackProgram({"--assets", root / "assets", "--layout", root / "layout.json", "--cdn",
                                               root / "cdn"});
  EXPECT_EQ(run.exitCode, 1);
  // The whole output is compared, so a failed build must print this one line without the usage
  // text.
  EXPECT_EQ(run.out, "kxw-pack: Res/bad.prefab: a template has one root object\n");
  // No layout and no output folder: a wrong command line gives 2, a failed build 1.
  EXPECT_EQ(kxwpack::testing::RunPackProgram({"--assets", root / "assets"}).exitCode, 2);
}

}  // namespace
