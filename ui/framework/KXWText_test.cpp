/*
 * Checks the localised label KXWText and the components IconText and RoundText on a canvas. The
 * fixture writes two small language tables and MakeText builds a label on them; a test then
 * changes key, text or language and compares the text shown, the text stored and the mesh. Changes
 * reach the mesh in Frame(), so tests count fills before and after it. The language and the
 * playing flag are global, so the fixture puts them back afterwards.
 */
#include "ui/framework/KXWText.h"

#include <gtest/gtest.h>

#include "core/l10n/LocalizationMgr.h"
#include "core/tables/TableTesting.h"
#include "engine/anim/Animator.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextGenerator.h"
#include "ui/framework/FrameworkTesting.h"

namespace KXW {
namespace {

using engine::SceneObject;
using Localization::LocalizationMgr;

class KXWTextTest : public testing::FrameworkTest {
 protected:
  KXWTextTest() {
    LocalizationMgr::ResetForTests();
    // The tables hold a backslash and an n as two characters, which the label turns into a line
    // break. EMPTY is an entry with no text. Entries are stored without the LC_ that the keys in
    // the tests carry.
    tables.Write("Assets/Res/i18n/en.tsv", "key\ttext\nHELLO\tHello\\nWorld\nEMPTY\t\n");
    tables.Write("Assets/Res/i18n/cn.tsv", "key\ttext\nHELLO\t你好\\n世界\n");
    LocalizationMgr::SetLanguageID(0);
  }
  ~KXWTextTest() override {
    LocalizationMgr::ResetForTests();
    // One test switches playing off, and a flag left false would change what SetText does to the
    // key in the tests that follow.
    engine::Application::SetIsPlayingForTests(true);
  }
  KXWText* MakeText(const std::string& key, const std::string& name = "Label") {
    SceneObject* o = MakeImage(name, canvas, 640, 360, 400);
    o->GetComponent<engine::Image>()->SetEnabled(false);
    auto* t = static_cast<KXWText*>(o->AddComponent(KXWText::kTypeName));
    t->font = engine::Font::GetBuiltin();
    t->fontSize = 20;
    t->SetKey(key);
    return t;
  }
  static float PreferredWidthOf(const engine::Text& t, const std::string& s) {
    engine::TextGenerator g;
    return g.GetPreferredWidth(s, t.GetGenerationSettings({0, 0}));
  }
  KXW::testing::AssetFolder tables;
};

TEST_F(KXWTextTest, AKeyShowsItsEntryWithRealLineBreaksOrTheKeyItself) {
  KXWText* t = MakeText("LC_HELLO");
  EXPECT_EQ(t->GetText(), "Hello\nWorld");
  EXPECT_FLOAT_EQ(t->preferredWidth(), PreferredWidthOf(*t, "Hello\nWorld"));
  EXPECT_NE(t->preferredWidth(), PreferredWidthOf(*t, "LC_HELLO"));
  EXPECT_GT(t->preferredHeight(), PreferredWidthOf(*t, "x") * 0 + 1);
  struct Case {
    const char* key;
    const char* shown;
  } cases[] = {{"LC_NONE", "LC_NONE"},      // no entry: the key
               {"LC_EMPTY", "LC_EMPTY"},    // an empty entry: the key
               {"plain", "plain"},          // no description: unchanged
               {"", "stored"}};
  // The qualified call skips KXWText's own SetText, which would detach the key. The last case,
  // with an empty key, then proves that showing the other keys left the stored text alone.
  t->Text::SetText("stored");
  for (const Case& c : cases) {
    t->SetKey(c.key);
    EXPECT_EQ(t->GetText(), c.shown) << c.key;
  }
  // Each backslash followed by n becomes a line break, and a doubled backslash has no special
  // meaning: of the two before the second n, the first stays and the other goes into the break.
  // The lone one at the end stays.
  EXPECT_EQ(KXWText::Escape("a\\nb\\\\n\\"), "a\nb\\\n\\");
}

TEST_F(KXWTextTest, WritingTheTextDetachesTheKeyWhileTheGameRuns) {
  KXWText* t = MakeText("LC_HELLO");
  t->SetText("typed");
  EXPECT_EQ(t->Key(), "");
  EXPECT_EQ(t->GetText(), "typed");
  // With the game not running, SetText keeps the key and writes the stored text alone.
  engine::Application::SetIsPlayingForTests(false);
  t->SetKey("LC_HELLO");
  t->SetText("preview");
  EXPECT_EQ(t->Key(), "LC_HELLO");
  EXPECT_EQ(t->StoredText(), "preview");
}

TEST_F(KXWTextTest, AKeyWrittenShowsFromTheNextRebuild) {
  KXWText* t = MakeText("");
  t->SetText("abc");
  Frame();
  const int fills = t->MeshFillCount();
  ASSERT_EQ(t->MeshVertices().size(), 12u);  // three units
  // SetKey does not mark the mesh dirty, so the next Frame() leaves the 12 vertices of "abc" in
  // place.
  t->SetKey("LC_HELLO");
  Frame();
  EXPECT_EQ(t->MeshFillCount(), fills);
  EXPECT_EQ(t->MeshVertices().size(), 12u);
  t->SetVerticesDirty();  // a rebuild for another reason
  Frame();
  // Ten letters and the line break make 11 units of four vertices, 44 in all.
  EXPECT_EQ(t->MeshVertices().size(), 11u * 4);  // "Hello\nWorld"
}

TEST_F(KXWTextTest, LanguageChangesReapplyTheKeyEveryTime) {
  KXWText* t = MakeText("LC_HELLO");
  Frame();  // started: subscribed
  // The label follows within the call, with no Frame() between. The key outlives the new stored
  // text, so this path does not detach it as SetText does while playing.
  LocalizationMgr::SetLanguageID(1);
  EXPECT_EQ(t->LanguageIndex(), 1);
  EXPECT_EQ(t->StoredText(), "你好\n世界");
  EXPECT_EQ(t->Key(), "LC_HELLO");
  LocalizationMgr::SetLanguageID(0);  // the second change still follows
  EXPECT_EQ(t->StoredText(), "Hello\nWorld");
  EXPECT_EQ(t->Key(), "LC_HELLO");
  engine::Object::DestroyImmediate(t->GetSceneObject());
  // No expectation follows: the test passes if the change does not touch the destroyed label.
  LocalizationMgr::SetLanguageID(1);  // unsubscribed: nothing to reach
}

TEST_F(KXWTextTest, CharacterWidthsAreFreeTypesAdvancesAtTheSize) {
  KXWText* t = MakeText("");
  EXPECT_EQ(t->GetCharactersWidth(""), 0);
  auto font = engine::Font::GetBuiltin();
  font->RequestCharactersInTexture("Wi", 20);
  const float expected = static_cast<float>(font->GetCharacterInfo(U'W', 20)->advance + font->GetCharacterInfo(U'i', 20)->advance);
  EXPECT_FLOAT_EQ(t->GetCharactersWidth("Wi"), expected);
  t->font = nullptr;
  EXPECT_EQ(t->GetCharactersWidth("Wi"), 0);
}

TEST_F(KXWTextTest, GraphicsFillTheirMeshOncePerFrameHoweverManyChanges) {
  KXWText* t = MakeText("");
  Frame();
  const int fills = t->MeshFillCount();
  t->SetText("a");
  t->SetText("ab");
  t->color = engine::Color::Red();
  t->SetAllDirty();
  // The changes above have marked the label dirty, yet nothing is filled until Frame() runs, and
  // then once.
  EXPECT_EQ(t->MeshFillCount(), fills);
  Frame();
  EXPECT_EQ(t->MeshFillCount(), fills + 1);
  EXPECT_EQ(t->MeshVertices().size(), 8u);
  EXPECT_EQ(t->MeshVertices()[1].color, engine::Color32(255, 0, 0, 255));
  Frame();
  EXPECT_EQ(t->MeshFillCount(), fills + 1);
  t->SetText("ab");  // no change, no rebuild
  Frame();
  EXPECT_EQ(t->MeshFillCount(), fills + 1);
}

TEST_F(KXWTextTest, IconTextFindsTheFirstActiveTextInTheWholeScene) {
  SceneObject* first = SceneObject::Create("Text");
  first->AddComponent<engine::Text>();
  SceneObject* icon = MakeImage("Icon", MakeCanvas("Later", 0), 100, 100);  // a root after the first "Text"
  SceneObject* own = SceneObject::Create("Text");
  own->AddComponent<engine::Text>();
  // Even as a child of the icon, this nearer "Text" must lose to the earlier root one.
  own->GetTransform()->SetParent(icon->GetTransform(), false);
  auto* it = static_cast<IconText*>(icon->AddComponent(IconText::kTypeName));
  Frame();
  EXPECT_EQ(it->txt.Get(), first->GetComponent<engine::Text>());
  EXPECT_EQ(it->icn.Get(), icon->GetComponent<engine::Image>());
  it->SetText("42");
  EXPECT_EQ(first->GetComponent<engine::Text>()->GetText(), "42");
  EXPECT_EQ(it->text(), "42");
  auto sprite = ResourceMgr::DefaultSprite();
  it->SetSourceImage(sprite);
  EXPECT_EQ(it->sourceImage(), sprite);

  // RoundText shows its object with the text and plays its fading from the start.
  SceneObject* round = SceneObject::Create("Round");
  round->AddComponent<engine::Text>();
  auto* animator = round->AddComponent<engine::Animator>();
  auto* rt = static_cast<RoundText*>(round->AddComponent(RoundText::kTypeName));
  // Hidden first, so the activation checked below can come only from SetText.
  round->SetActive(false);
  rt->SetText("+5");
  EXPECT_TRUE(round->ActiveSelf());
  EXPECT_EQ(round->GetComponent<engine::Text>()->GetText(), "+5");
  ASSERT_EQ(animator->Calls().size(), 1u);
  EXPECT_EQ(animator->Calls()[0], (engine::Animator::PlayCall{"RoundFading", 0, 0.0f}));
}

TEST_F(KXWTextTest, ScriptsReadKeysTextsAndSizes) {
  KXWText* t = MakeText("LC_HELLO", "Keyed");
  engine::lua::LuaEnv env;
  // Key and text are read before the write, since assigning text detaches the key; t.Key in the
  // return is therefore empty.
  auto r = env.DoString(R"(
    local t = engine.SceneObject.Find("Keyed"):GetComponent("KXWText")
    local before = t.text
    local key = t.Key
    t.LanguageIndex = 1
    local w = t.preferredWidth
    t.text = "plain"
    return before, key, t.Key, t.text, w > 0, t:GetCharactersWidth("")
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsString(), "Hello\nWorld");
  EXPECT_EQ(r[1].AsString(), "LC_HELLO");
  EXPECT_EQ(r[2].AsString(), "");
  EXPECT_EQ(r[3].AsString(), "plain");
  EXPECT_EQ(r[4], engine::lua::LuaValue(true));
  EXPECT_EQ(r[5].AsNumber(), 0);
  EXPECT_EQ(t->StoredText(), "plain");
}

}  // namespace
}  // namespace KXW
