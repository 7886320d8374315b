// The chat input field's scaler: its reaction to each of 200 keystrokes
// (the field's preferred width and height through the layout system, as a
// text change asks them) against measuring the same texts with a bare text
// generator. The scaler makes one generator for all of them (counted).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextGenerator.h"
#include "ui/widgets/controls/KXWInputField.h"

namespace {

using engine::RectTransform;

// Builds an input field with its text and scaler under a canvas, and 200 texts that stand for a
// line being typed. The field is inactive while its parts are joined and is switched on once they
// are complete. Both benchmarks share this one object through World(): the first puts every text
// into the field and asks for its size, the second passes the same texts straight to a generator
// of its own. The engine is reset before the objects are made and again when the object goes.
struct Chat {
  Chat() {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    field = engine::SceneObject::Create("Field");
    field->SetActive(false);
    rect = field->AddComponent<RectTransform>();
    rect->sizeDelta = {600, 60};
    field->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* input = field->AddComponent<KXW::UI::KXWinputField>();
    engine::SceneObject* textObj = engine::SceneObject::Create("Text");
    auto* textRect = textObj->AddComponent<RectTransform>();
    textRect->anchorMin = {0, 0};
    textRect->anchorMax = {1, 1};
    textRect->sizeDelta = {-20, 0};
    textObj->GetTransform()->SetParent(field->GetTransform(), false);
    text = textObj->AddComponent<engine::Text>();
    text->font = engine::Font::GetBuiltin();
    input->textComponent = engine::Ref<engine::Text>(text);
    scaler = field->AddComponent<KXW::UI::KXWInputFieldScaler>();
    scaler->fontSize = 24;
    field->SetActive(true);
    const std::string words = "the march leaves at dawn with the cavalry and the archers behind ";
    std::string typed;
    // Each text is the one before plus a character. The 65-character phrase repeats, so the last
    // text holds it three times and then "the m".
    for (int i = 0; i < 200; ++i) {
      typed += words[static_cast<size_t>(i) % words.size()];
      texts.push_back(typed);
    }
    // The local variable hides the member of the same name, hence this->.
    this->input = input;
  }
  ~Chat() { engine::Engine::ResetForTests(); }
  engine::SceneObject* field;
  RectTransform* rect;
  engine::Text* text;
  KXW::UI::KXWinputField* input;
  KXW::UI::KXWInputFieldScaler* scaler;
  std::vector<std::string> texts;
};

// Made on the first call and kept until the program ends, so a benchmark finds the field as the
// previous one left it.
Chat& World() {
  static Chat chat;
  return chat;
}

void BM_ScalerPerKeystroke(benchmark::State& state) {
  Chat& c = World();
  // The counter belongs to the class and runs on, so the report takes the difference and leaves
  // out generators made earlier.
  const size_t before = KXW::UI::KXWInputFieldScaler::GeneratorsMade();
  for (auto _ : state) {
    float sum = 0;
    for (const std::string& t : c.texts) {
      c.input->SetText(t);  // the scaler re-sizes the field through the layout system
      // Axis 0 is the width and axis 1 the height.
      sum += engine::LayoutUtility::GetPreferredSize(*c.rect, 0) + engine::LayoutUtility::GetPreferredSize(*c.rect, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["keystrokes"] = 200;
  state.counters["generators made"] = static_cast<double>(KXW::UI::KXWInputFieldScaler::GeneratorsMade() - before);
}
BENCHMARK(BM_ScalerPerKeystroke)->Unit(benchmark::kMicrosecond);

void BM_BareGeneratorPerKeystroke(benchmark::State& state) {
  Chat& c = World();
  engine::TextGenerator generator;
  // Read once before the loop, which measures texts without putting them into the field.
  const float width = c.text->GetPixelAdjustedRect().width;
  for (auto _ : state) {
    float sum = 0;
    for (const std::string& t : c.texts) {
      // The width is asked with no extents, the height with the width of the text area, since the
      // height depends on where lines wrap. That makes three measurements per text.
      sum += generator.GetPreferredWidth(t, c.text->GetGenerationSettings({0, 0}));
      sum += generator.GetPreferredHeight(t, c.text->GetGenerationSettings({width, 0}));
      sum += generator.GetPreferredHeight(t, c.text->GetGenerationSettings({width, 0}));
    }
    // Using the sum keeps the compiler from dropping the measurements.
    benchmark::DoNotOptimize(sum);
  }
  state.counters["keystrokes"] = 200;
}
BENCHMARK(BM_BareGeneratorPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
