/*
 * Checks the tag conversion through its output text and records, and the mesh work by running
 * frames and reading vertices, click boxes and the manager's merged emoji. SetText converts at
 * once, so text and records can be read right after MakeText, while boxes and placement need a
 * frame. A test with emoji makes its manager before its texts, since the conversion looks up the
 * emoji there. Texts are centred at 640, 360 on the screen, so a tap adds a box's local position
 * to that point.
 */
#include "ui/framework/KXWRichText.h"

#include <gtest/gtest.h>

#include "core/common/Regex.h"
#include "core/l10n/LocalizationMgr.h"
#include "core/tables/TableTesting.h"
#include "engine/runtime/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextGenerator.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/framework/KXWTextManager.h"

namespace KXW {
namespace {

using engine::SceneObject;
using Localization::LocalizationMgr;

// Wraps the given groups in an asset's JSON and parses it. The groups are pasted in as they are,
// so several go into one string with commas between them.
std::shared_ptr<KXWSpriteAsset> Asset(int id, bool isStatic, const std::string& groups) {
  std::string j = "{\"Id\": ";
  j += std::to_string(id);
  j += ", \"IsStatic\": ";
  j += isStatic ? "true" : "false";
  j += ", \"ListSpriteGroup\": [";
  j += groups;
  j += "]}";
  return KXWSpriteAsset::Parse(j);
}
const char* kSmile =
    R"({"Tag": "smile", "Size": 24, "Width": 1, "ListSpriteInfor": [{"Uv": [[0, 0], [0, 0.5], [0.5, 0.5], [0.5, 0]]}]})";

class RichTextTest : public testing::FrameworkTest {
 protected:
  // The language and the opened addresses are held statically and would otherwise carry over from
  // one test to the next.
  RichTextTest() {
    LocalizationMgr::ResetForTests();
    engine::Application::ResetForTests();
    // The row's key has no LC_ prefix although kMailKey has one; the -2 tag is still expected to
    // show this text.
    tables.Write("Assets/Res/i18n/en.tsv", "key\ttext\nMAIL_click_here\tclick here\n");
    LocalizationMgr::SetLanguageID(0);
  }
  ~RichTextTest() override { LocalizationMgr::ResetForTests(); }

  // A manager on the canvas with graphics of the given assets.
  KXWTextManager* MakeManager(std::vector<std::shared_ptr<KXWSpriteAsset>> assets) {
    // Sits on the canvas, the parent of the texts, so the search through the parents finds it.
    auto* m = static_cast<KXWTextManager*>(canvas->AddComponent(KXWTextManager::kTypeName));
    for (auto& a : assets) {
      SceneObject* o = SceneObject::Create("emoji" + std::to_string(a->Id));
      o->AddComponent<engine::RectTransform>();
      o->GetTransform()->SetParent(canvas->GetTransform(), false);
      auto* g = static_cast<KXWSpriteGraphic*>(o->AddComponent(KXWSpriteGraphic::kTypeName));
      g->MKXWSpriteAsset = a;
      m->m_spriteGraphics.emplace_back(g);
    }
    // Called last, once each graphic has its asset and is in the manager's list.
    m->Initialize();
    return m;
  }
  KXWRichText* MakeText(const std::string& text, float width = 600, float height = 100) {
    SceneObject* o = MakeImage("Rich", canvas, 640, 360, width);
    // The image is only wanted for its placed object; disabled, it leaves the text as the one
    // thing drawn there.
    o->GetComponent<engine::Image>()->SetEnabled(false);
    static_cast<engine::RectTransform*>(o->GetTransform())->sizeDelta = {width, height};
    auto* t = static_cast<KXWRichText*>(o->AddComponent(KXWRichText::kTypeName));
    // Without a font OnPopulateMesh just clears the mesh, and there would be no boxes or emoji to
    // check.
    t->font = engine::Font::GetBuiltin();
    t->fontSize = 20;
    t->SetText(text);
    return t;
  }
  KXW::testing::AssetFolder tables;
};

TEST(RegexMatches, EveryMatchWithUtf16IndicesAndGroupsInSingleLineMode) {
  Regex r("\\[(\\-{0,1}\\d{0,})#(.+?)\\]", Regex::kSingleline | Regex::kAsciiClasses);
  auto m = r.Matches(u"中[-11#Go]x[#a\nb][١#z]");
  ASSERT_EQ(m.size(), 2u);  // an Arabic-Indic digit is no \d
  // The Chinese character is one UTF-16 unit, so the match starts at 1; counted in UTF-8 bytes it
  // would be 3. Entry 0 of the groups is the first capture, not the whole match.
  EXPECT_EQ(m[0].index, 1);
  EXPECT_EQ(m[0].length, 8);
  EXPECT_EQ(m[0].groups[0].index, 2);
  EXPECT_EQ(m[0].groups[0].length, 3);
  EXPECT_EQ(m[1].groups[0].length, 0);
  EXPECT_EQ(m[1].groups[1].length, 3);  // '.' took the line break
  EXPECT_TRUE(r.Matches(u"").empty());
}

TEST_F(RichTextTest, TagsBecomeMarkupAndRecords) {
  // The manager knows one asset with one tag, so another id and another name each miss in their
  // own way.
  MakeManager({Asset(7, true, kSmile)});
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a[-11#Go]b", "a<color=blue>[Go]</color>b"},
      {"[-3#Shop]", "<color=#6daff8>Shop</color>"},
      {"[-2#https://x.test]", "<color=#6daff8>click here</color>"},
      {"x[-4#99]", "x99"},
      {"[7#smile]!", "<quad size=24 width=1 />!"},
      {"[8#smile]", "[8#smile]"},                         // no asset 8
      {"[7#frown]", "[7#frown]"},                         // no such tag
      {"[99999999999#Go]", "[99999999999#Go]"},           // no 32-bit id: no tag
      {"[-#smile][#x]", "[-#smile][#x]"},                 // asset 0 is not there
      {"", ""},
  };
  for (const Case& c : cases) {
    KXWRichText* t = MakeText(c.in);
    EXPECT_EQ(t->GetText(), c.out) << c.in;
  }
  KXWRichText* go = MakeText("a[-11#Go]b");
  ASSERT_EQ(go->HrefInfos().size(), 1u);
  // "a" and "<color=blue>" are 1 and 12 units, and "[Go]" adds 4, hence 13 and 17.
  const HrefInfo& h = *go->HrefInfos()[0];
  EXPECT_EQ(h.Id, 11);
  EXPECT_EQ(h.Name, "Go");
  EXPECT_EQ(h.StartIndex, 4 * 13);     // after "a<color=blue>"
  EXPECT_EQ(h.EndIndex, 4 * 17 - 1);   // after "]"
  KXWRichText* mail = MakeText("[-2#target]");
  EXPECT_EQ(mail->HrefInfos()[0]->Id, 2);
  // The name is stored whatever it is; only ClickHref asks for a web address.
  EXPECT_EQ(mail->HrefInfos()[0]->Name, "target");
  KXWRichText* span = MakeText("x[-4#99]");
  ASSERT_EQ(span->AlignIndex().size(), 1u);
  // "x" is one unit and "99" two, so the span runs from 4 up to, but not including, 12. No markup
  // is written around it.
  EXPECT_EQ(span->AlignIndex()[0], std::make_pair(4, 12));
  KXWRichText* emoji = MakeText("a[7#smile]");
  ASSERT_EQ(emoji->SpriteInfos().size(), 1u);
  EXPECT_EQ(emoji->SpriteInfos()[0]->Index, 4);
  // Size 24 times width 1, by size 24.
  EXPECT_EQ(emoji->SpriteInfos()[0]->Size, engine::Vector2(24, 24));
}

TEST_F(RichTextTest, WithoutAManagerEmojiTagsStayAsWritten) {
  // No manager is made, so the tag is passed over and copied with the rest of the text.
  KXWRichText* t = MakeText("[7#smile]");
  EXPECT_EQ(t->GetText(), "[7#smile]");
}

TEST_F(RichTextTest, GeneratorMarkupKeepsOneQuadPerUnit) {
  // The markup is written by hand and holds no bracketed tag, so the conversion hands it to the
  // generator unchanged.
  KXWRichText* t = MakeText("a <color=blue>b</color><quad size=24 width=2 /><b>c</b>");
  Frame();
  const auto& chars = t->Characters();
  const std::u16string units = engine::text::ToUtf16(t->GetText());
  ASSERT_EQ(chars.size(), units.size());
  ASSERT_EQ(t->CharactorPos().size(), units.size());
  // With a quad for every unit, the quad number is simply the unit's index.
  for (size_t j = 0; j < units.size(); ++j) EXPECT_EQ(t->CharactorPos()[j], static_cast<int>(j));
  const auto& mesh = t->MeshVertices();
  ASSERT_EQ(mesh.size(), 4 * units.size());
  // "<color=blue>" is markup: zero width and a zero-size quad; "b" is blue.
  EXPECT_EQ(chars[2].charWidth, 0);
  EXPECT_EQ(mesh[4 * 2].position, mesh[4 * 2 + 2].position);
  // Unit 14: two for "a " and twelve for the markup. The quad's "<" then follows at 14 + 1 + 8 =
  // 23.
  const size_t b = 2 + std::string("<color=blue>").size();
  EXPECT_EQ(mesh[4 * b].color.b, 255);
  EXPECT_EQ(mesh[4 * b].color.r, 0);
  // The quad's '<' is 48 wide and 24 high.
  const size_t q = b + 1 + std::string("</color>").size();
  // Size 24 times width 2. The first unit of the markup takes the whole size and the unit after it
  // has no width.
  EXPECT_FLOAT_EQ(chars[q].charWidth, 48);
  EXPECT_FLOAT_EQ(mesh[4 * q + 2].position.x - mesh[4 * q].position.x, 48);
  EXPECT_FLOAT_EQ(mesh[4 * q + 1].position.y - mesh[4 * q].position.y, 24);
  EXPECT_EQ(chars[q + 1].charWidth, 0);
}

TEST_F(RichTextTest, ALinkIsUnderlinedBoxedAndClickable) {
  KXWRichText* t = MakeText("a[-11#Go]b");
  std::vector<std::pair<std::string, int>> clicks;
  // Joins the listener added in OnEnable, which ignores id 11.
  t->OnHrefClick.AddListener([&](std::string n, int32_t id) { clicks.emplace_back(n, id); });
  Frame();
  const HrefInfo& h = *t->HrefInfos()[0];
  ASSERT_EQ(h.Boxes.size(), 1u);
  const size_t units = engine::text::ToUtf16(t->GetText()).size();
  // The output has 26 units, so the underline's four vertices follow the 104 of the text.
  EXPECT_EQ(t->MeshVertices().size(), 4 * units + 4);  // one underline
  // The box ends where "]" begins.
  const auto& mesh = t->MeshVertices();
  // Unit 16, the quad that EndIndex, 67, leads to.
  const size_t close = std::string("a<color=blue>[Go").size();
  EXPECT_FLOAT_EQ(h.Boxes[0].XMax(), mesh[4 * close].position.x);
  const engine::UIVertex& underline = mesh[4 * units];
  EXPECT_EQ(underline.color.b, 255);
  // Vertex 0 of a quad is its bottom left corner, and the underline starts at the box's lower
  // edge.
  EXPECT_FLOAT_EQ(underline.position.y, h.Boxes[0].y);
  Tap(640 + h.Boxes[0].Center().x, 360 + h.Boxes[0].Center().y);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_pair(std::string("Go"), 11));
  // Thirty to the right of the box is a miss, so the count stays at one.
  Tap(640 + h.Boxes[0].XMax() + 30, 360 + h.Boxes[0].Center().y);
  EXPECT_EQ(clicks.size(), 1u);

  // A language switch stores the text anew: the written tags, not the markup made of them.
  LocalizationMgr::SetLanguageID(1);
  Frame();
  // Had the markup been stored as the base text, the tag would be gone and the next conversion
  // would find no link.
  EXPECT_EQ(t->BaseText(), "a[-11#Go]b");
  ASSERT_EQ(t->HrefInfos().size(), 1u);
  // Fetched again instead of through h, whose record may have gone back to the pool in a new
  // conversion.
  const engine::Rect box = t->HrefInfos()[0]->Boxes.at(0);
  Tap(640 + box.Center().x, 360 + box.Center().y);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(RichTextTest, AWrappedLinkHasABoxAndAnUnderlinePerLine) {
  // A width of 60 forces a break within the link, and a height of 200 keeps the lower lines from
  // being cut off.
  KXWRichText* t = MakeText("ab [-3#cd ef]", 60, 200);
  Frame();
  const HrefInfo& h = *t->HrefInfos()[0];
  EXPECT_GE(h.Boxes.size(), 2u);
  const size_t units = engine::text::ToUtf16(t->GetText()).size();
  EXPECT_EQ(t->MeshVertices().size(), 4 * units + 4 * h.Boxes.size());
}

TEST_F(RichTextTest, MailLinksOpenWebAddressesOncePerClick) {
  KXWRichText* t = MakeText("[-2#https://mail.test/x]");
  Frame();
  // Enabling a second time must not add a second ClickHref listener; the single opened address
  // below shows it.
  t->SetEnabled(false);
  t->SetEnabled(true);
  // Enabling converts anew and leaves the link without boxes, so a frame is needed before the tap.
  Frame();
  const HrefInfo& h = *t->HrefInfos()[0];
  ASSERT_FALSE(h.Boxes.empty());
  Tap(640 + h.Boxes[0].Center().x, 360 + h.Boxes[0].Center().y);
  ASSERT_EQ(engine::Application::OpenedURLs().size(), 1u);
  EXPECT_EQ(engine::Application::OpenedURLs()[0], "https://mail.test/x");
  for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd"}) {
    // Called directly with id 2, the one id that opens anything, so the refusal comes from the
    // address check alone.
    t->ClickHref(bad, 2);
    EXPECT_TRUE(DLogged(bad));
  }
  EXPECT_EQ(engine::Application::OpenedURLs().size(), 1u);
}

TEST_F(RichTextTest, ARightSpanOnOneLineMeetsTheRightEdge) {
  KXWRichText* t = MakeText("x[-4#99]", 400);
  Frame();
  const auto& mesh = t->MeshVertices();
  // Vertex 10 is the top right corner of the third quad, and half of the width 400 is 200.
  EXPECT_FLOAT_EQ(mesh[4 * 2 + 2].position.x, 200);  // the last '9' ends at the half width
  KXWRichText* wrapped = MakeText("x [-4#999999999 99]", 80, 300);
  Frame();
  engine::TextGenerator g;
  g.Populate(wrapped->GetText(), wrapped->GetGenerationSettings({80, 300}));
  // A wrapped span must stay where the generator put it. The mesh ends with a bottom right corner,
  // while in the generator's order the third from the end is the top right, so both give the same
  // right edge.
  EXPECT_FLOAT_EQ(wrapped->MeshVertices().back().position.x, g.verts()[g.verts().size() - 3].position.x);
}

TEST_F(RichTextTest, EmojiAreMergedPerAssetAndWithdrawn) {
  KXWTextManager* m = MakeManager({Asset(7, false, kSmile), Asset(8, true, kSmile)});
  KXWSpriteGraphic* g7 = m->GraphicOf(7);
  KXWSpriteGraphic* g8 = m->GraphicOf(8);
  KXWRichText* a = MakeText("a[7#smile]");
  KXWRichText* b = MakeText("[7#smile]b[7#smile]");
  Frames(2);
  ASSERT_NE(g7->GetMeshInfo(), nullptr);
  // Three emoji of four vertices each, one from the first text and two from the second, merged in
  // one graphic.
  EXPECT_EQ(g7->GetMeshInfo()->Vertices.size(), 12u);
  EXPECT_EQ(g7->MeshVertices().size(), 12u);
  // The second corner of the frame in kSmile.
  EXPECT_EQ(g7->GetMeshInfo()->UVs[1], engine::Vector2(0, 0.5f));
  const int merges = m->MergeCount();
  Frames(1);
  EXPECT_EQ(m->MergeCount(), merges);  // nothing changed, nothing merged

  b->SetEnabled(false);
  Frames(1);
  // Disabling withdraws the second text's two emoji and leaves the one of the first.
  EXPECT_EQ(g7->GetMeshInfo()->Vertices.size(), 4u);

  a->SetText("a[8#smile]");
  Frames(2);
  // Moving to another asset has to empty the old graphic as well as fill the new one.
  EXPECT_TRUE(g7->GetMeshInfo()->Vertices.empty());
  EXPECT_TRUE(g7->MeshVertices().empty());
  EXPECT_EQ(g8->GetMeshInfo()->Vertices.size(), 4u);

  // Half alpha: white emoji at half alpha.
  a->color = {1, 0, 0, 0.5f};
  // The colour is set as a plain field here, so the mesh is marked by hand to have the new colour
  // reported.
  a->SetVerticesDirty();
  Frames(2);
  const engine::UIVertex& v = g8->MeshVertices().at(0);
  // The text's red is not taken over, only its alpha: 0.5 of 255 is 127.5, cut to 127.
  EXPECT_EQ(v.color.r, 255);
  EXPECT_EQ(v.color.a, 127);
  // Asset 7 was made non-static and asset 8 static, which decides the animation keyword.
  EXPECT_TRUE(g7->material()->IsKeywordEnabled(KXWSpriteGraphic::kAnimationKeyword));
  EXPECT_FALSE(g8->material()->IsKeywordEnabled(KXWSpriteGraphic::kAnimationKeyword));
  EXPECT_EQ(g8->material()->ShaderName(), "KXW/UI/Emoji");
  EXPECT_EQ(g8->mainTexture(), engine::Texture2D::WhiteTexture());
}

TEST_F(RichTextTest, TheFirstGroupOfATagAnswersAndFramelessGroupsAreLeftOut) {
  KXWTextManager* m = MakeManager({Asset(
      7, true,
      R"({"Tag": "a", "Size": 10, "ListSpriteInfor": [{"Uv": []}]}, {"Tag": "a", "Size": 30, "ListSpriteInfor": [{}]},
         {"Tag": "none", "ListSpriteInfor": []})")});
  ASSERT_NE(m->FindGroup(7, "a"), nullptr);
  // Both groups have a frame and share the tag, so the earlier one, of size 10, wins over 30.
  EXPECT_EQ(m->FindGroup(7, "a")->Size, 10);
  // A group without frames must not be found, because the conversion reads the first frame of any
  // group it gets.
  EXPECT_EQ(m->FindGroup(7, "none"), nullptr);
}

TEST_F(RichTextTest, EnglishFilterRemovesSpacesTagsAndBreaks) {
  EXPECT_EQ(KXWRichText::GetEnFilterStr("a b<color=red>c</color>\n"), "abc");
  // With any language but 0 the text comes back untouched, spaces and break included.
  LocalizationMgr::SetLanguageID(1);
  EXPECT_EQ(KXWRichText::GetEnFilterStr("a b\n"), "a b\n");
}

TEST_F(RichTextTest, CutOffQuadsGetNoBoxesNoPlacementAndNoReports) {
  KXWTextManager* m = MakeManager({Asset(7, true, kSmile)});
  // At font size 20 a height of 30 has room for the first line only, so the link and the emoji are
  // both cut off.
  KXWRichText* t = MakeText("top\n[-11#Go][7#smile]", 400, 30);
  Frames(2);
  EXPECT_TRUE(t->HrefInfos()[0]->Boxes.empty());
  EXPECT_FALSE(t->SpriteInfos()[0]->Placed);
  const MeshInfo* mi = m->GraphicOf(7)->GetMeshInfo();
  // Either outcome will do: with no emoji placed, this text reports nothing to the asset's
  // graphic.
  EXPECT_TRUE(mi == nullptr || mi->Vertices.empty());
}

}  // namespace
}  // namespace KXW
