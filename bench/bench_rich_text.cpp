// Rich text against the bare work under it: the tag conversion of a 500-unit
// text holding 20 tags against the tag pattern's PCRE2 match loop over the
// same text, and a frame's merge of the emoji quads of 50 texts of 10 emoji
// each against concatenating the same vertex arrays into one.
#include <benchmark/benchmark.h>

// Two pairs of benchmarks, each setting a rich text path against plain work of the same size. The
// engine-side ones build a Scene, which resets the engine on entry and exit, so objects made
// through it are used only while it lives. The plain ones need no Scene: they share just the input
// text and pattern, or the two size constants. The define must come before pcre2.h, because it
// selects the 16-bit functions behind the unsuffixed pcre2_ names.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/KXWRichText.h"
#include "ui/framework/KXWTextManager.h"

namespace {

using engine::SceneObject;

// Group 1 takes an optional minus and digits and may be empty; group 2 needs at least one
// character and is lazy, so it ends at the first closing bracket. "[-11#Go]" gives "-11" and "Go".
constexpr const char* kTagPattern = "\\[(\\-{0,1}\\d{0,})#(.+?)\\]";

// 20 tags (links, spans and emoji in turn) in plain text: 500 UTF-16 units.
std::string TaggedText() {
  const char* tags[] = {"[-11#Go]", "[1#smile]", "[-3#Shop]", "[-4#99]"};
  std::string text;
  for (int i = 0; i < 20; ++i) {
    // Each round of four tags adds 81 units: 33 for the tags and 12 of filler around each one.
    // Five rounds make 405, and the padding adds 95 more; as all of it is ASCII, one char is one
    // UTF-16 unit.
    text += "some words ";
    text += tags[i % 4];
    text += ' ';
  }
  while (engine::text::ToUtf16(text).size() < 500) text += 'x';
  return text;
}

struct Scene {
  Scene() {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    manager = canvas->AddComponent<KXWTextManager>();
    SceneObject* emoji = SceneObject::Create("Emoji");
    emoji->AddComponent<engine::RectTransform>();
    emoji->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* graphic = emoji->AddComponent<KXWSpriteGraphic>();
    // Id 1 and Tag "smile" agree with "[1#smile]" in TaggedText and with the 1 passed to
    // UpdateTextInfo below.
    graphic->MKXWSpriteAsset = KXWSpriteAsset::Parse(
        R"({"Id": 1, "IsStatic": true, "ListSpriteGroup": [{"Tag": "smile", "Size": 24, "Width": 1,
            "ListSpriteInfor": [{"Uv": [[0, 0], [0, 1], [1, 1], [1, 0]]}]}]})");
    // Added before Initialize, so the graphic is already in the list when that call runs.
    manager->m_spriteGraphics.emplace_back(graphic);
    manager->Initialize();
  }
  ~Scene() { engine::Engine::ResetForTests(); }
  KXWRichText* AddText(const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<engine::RectTransform>();
    o->GetTransform()->SetParent(canvas->GetTransform(), false);
    return o->AddComponent<KXWRichText>();
  }
  SceneObject* canvas = nullptr;
  KXWTextManager* manager = nullptr;
};

void BM_RichTextTagConversion(benchmark::State& state) {
  Scene scene;
  KXWRichText* text = scene.AddText("rich");
  const std::string input = TaggedText();
  for (auto _ : state) benchmark::DoNotOptimize(text->GetOutputText(input));
}

// The tag pattern's matches over the same text, UTF-16 as the conversion reads it.
void BM_BarePcre2TagLoop(benchmark::State& state) {
  const std::u16string input = engine::text::ToUtf16(TaggedText());
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::u16string pattern = engine::text::ToUtf16(kTagPattern);
  // Compiled once, outside the timed loop, so only matching is measured. PCRE2_DOTALL lets the dot
  // match line breaks too.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_DOTALL,
                                   &error, &offset, nullptr);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(input.data());
  std::vector<PCRE2_SIZE> found;
  for (auto _ : state) {
    found.clear();
    PCRE2_SIZE start = 0;
    // A negative result means no match or an error, and either ends the loop.
    while (start <= input.size() && pcre2_match(code, subject, input.size(), start, 0, md, nullptr) > 0) {
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
      found.push_back(v[0]);
      // Resumes at the end of the match: the first tag spans 11 to 19, so the next search starts
      // at 19. The other branch steps one unit past an empty match, which would otherwise repeat
      // forever.
      start = v[1] > v[0] ? v[1] : v[0] + 1;
    }
    benchmark::DoNotOptimize(found.data());
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
}

constexpr int kTexts = 50;
constexpr int kEmojiPerText = 10;

void BM_EmojiMergeOfAFrame(benchmark::State& state) {
  Scene scene;
  std::vector<SpriteTagInfo> records(kEmojiPerText);
  for (auto& r : records) r.UVs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  std::vector<const SpriteTagInfo*> report;
  // The report holds pointers into records, so records must not be resized from here on. All 50
  // texts share this one report.
  for (const auto& r : records) report.push_back(&r);
  for (int i = 0; i < kTexts; ++i)
    scene.manager->UpdateTextInfo(scene.AddText(std::to_string(i)), engine::Color::White(), 1, &report);
  KXWRichText* silent = scene.AddText("silent");  // withdraws nothing: only marks the asset for the merge
  for (auto _ : state) {
    scene.manager->UpdateTextInfo(silent, engine::Color::White(), 1, nullptr);
    scene.manager->LateUpdate();
  }
  // Counts 500 emoji per iteration, as the concatenation does, so the two item rates compare
  // directly.
  state.SetItemsProcessed(state.iterations() * kTexts * kEmojiPerText);
}

void BM_ConcatenatedVertexArrays(benchmark::State& state) {
  struct Arrays {
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> colors;
  };
  std::vector<Arrays> texts(kTexts);
  for (auto& t : texts) {
    // Four corners per emoji: 40 entries per text, 2,000 in each merged array.
    t.vertices.resize(4 * kEmojiPerText);
    t.uvs.resize(4 * kEmojiPerText);
    t.colors.resize(4 * kEmojiPerText, engine::Color::White());
  }
  Arrays merged;
  for (auto _ : state) {
    // Clearing keeps the capacity, so once the arrays have grown in the first pass, later passes
    // measure copying without allocation.
    merged.vertices.clear();
    merged.uvs.clear();
    merged.colors.clear();
    for (const auto& t : texts) {
      merged.vertices.insert(merged.vertices.end(), t.vertices.begin(), t.vertices.end());
      merged.uvs.insert(merged.uvs.end(), t.uvs.begin(), t.uvs.end());
      merged.colors.insert(merged.colors.end(), t.colors.begin(), t.colors.end());
    }
    benchmark::DoNotOptimize(merged.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * kTexts * kEmojiPerText);
}

}  // namespace

BENCHMARK(BM_RichTextTagConversion);
BENCHMARK(BM_BarePcre2TagLoop);
BENCHMARK(BM_EmojiMergeOfAFrame);
BENCHMARK(BM_ConcatenatedVertexArrays);
BENCHMARK_MAIN();
