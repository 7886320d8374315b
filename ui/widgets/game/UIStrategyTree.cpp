/*
 * Builds rows of nodes joined by connector lines from cloned templates, spread over frames by a
 * routine, and picks connector sprites from a bit mask per row. BuildTree stores the masks and the
 * node callback, and Build then makes each row, its nodes and the connector to the next row.
 * CreateLine styles a new connector from mLineState and records it in mLines, where
 * UpdateLineState finds it to style it again. The UIResearchLine methods hand their calls to
 * registered patches.
 */
#include "ui/widgets/game/UIStrategyTree.h"

#include <string>

#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/ScrollRectFilter.h"

using engine::SceneObject;

void UIStrategyTree::BuildTree(const std::vector<int>& tree, CreateNodeHandler createNodeHandler,
                               std::vector<int32_t> lineState) {
  // Stored before the routine starts, because CreateNode and CheckLineState read them while it
  // runs.
  mLineState = std::move(lineState);
  mCreateNodeHandler = std::move(createNodeHandler);
  StartCoroutine(Build(tree));
  if (auto* rect = dynamic_cast<engine::RectTransform*>(GetTransform()))
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

bool UIStrategyTree::IsLit(int32_t state, int child) {
  // Bit 0 is the row's solid flag, so child 0 uses bit 1. State 5 (binary 101) is solid with child
  // 1 lit and child 0 dark.
  const auto bit = static_cast<int32_t>(1u << ((child + 1) % 32));
  return (state & bit) >= 1;
}

void UIStrategyTree::UpdateLineState(int row, int32_t lineState) {
  if (row < 0 || row >= static_cast<int>(mLineState.size())) {
    std::string s = "UpdateLineState: row ";
    s += std::to_string(row);
    s += " is outside the ";
    s += std::to_string(mLineState.size());
    s += " line states";
    throw engine::ArgumentError(s);
  }
  mLineState[row] = lineState;
  auto it = mLines.find(row);
  if (it == mLines.end()) return;  // no connector below the row (yet): a later one reads the state
  CheckLineState(it->second.Get(), row);
}

void UIStrategyTree::CheckLineState(SceneObject* go, int row) {
  // A connector without a state keeps the template's sprites, so lineState may be shorter than the
  // tree.
  if (!go || row < 0 || row >= static_cast<int>(mLineState.size())) return;
  const int32_t s = mLineState[row];
  const bool solid = (s & 1) != 0;
  engine::Transform* t = go->GetTransform();
  for (size_t c = 0; c < t->ChildCount(); ++c) {
    const bool lit = IsLit(s, static_cast<int>(c));
    const auto& sprite = lit ? (solid ? lightReal : lightUnReal) : (solid ? darkReal : darkUnReal);
    for (engine::Image* image : t->GetChild(c)->GetSceneObject()->GetComponentsInChildren<engine::Image>()) {
      image->sprite = sprite;
      image->type = solid ? engine::Image::Type::Sliced : engine::Image::Type::Tiled;
      image->SetAllDirty();
    }
  }
}

SceneObject* UIStrategyTree::Clone(SceneObject* go, engine::Transform* parent) const {
  if (!go) return nullptr;
  SceneObject* copy = SceneObject::Instantiate(go, parent);
  copy->GetTransform()->SetLocalPosition(engine::Vector3(0, 0, 0));
  copy->SetActive(true);
  return copy;
}

SceneObject* UIStrategyTree::CreateRow(int row, int count) {
  SceneObject* container = Clone(nodeRoot.Get(), GetTransform());
  if (!container) return nullptr;
  container->SetName("node_" + std::to_string(row));
  if (auto* group = container->GetComponent<engine::HorizontalLayoutGroup>()) group->spacing = count == 2 ? 50 : 0;
  return container;
}

void UIStrategyTree::CreateNode(int row, int col, SceneObject* parent) {
  SceneObject* n = Clone(node.Get(), parent ? parent->GetTransform() : nullptr);
  if (!n) return;
  n->SetName(std::to_string(col));
  if (auto* listener = n->GetComponent<KXW::EventTriggerListener>())
    listener->SRFilter = GetComponentInParent<KXW::ScrollRectFilter>();
  // Called last, so the handler receives a node that is already placed, named and active.
  if (mCreateNodeHandler) mCreateNodeHandler(n, row, col);
}

void UIStrategyTree::CreateLine(int index, int tNum, int bNum) {
  // One node above three gives cont_1_3_shi.
  std::string shapeName = "cont_";
  shapeName += std::to_string(tNum);
  shapeName += "_";
  shapeName += std::to_string(bNum);
  shapeName += "_shi";
  engine::Transform* shape = line ? line->GetTransform()->Find(shapeName) : nullptr;
  if (!shape) {
    std::string s = "UIStrategyTree: no connector shape ";
    s += shapeName;
    s += " for row ";
    s += std::to_string(index);
    engine::Log::Error(s);
    return;  // this connector is left out; the rows go on
  }
  SceneObject* container = Clone(lineRoot.Get(), GetTransform());
  if (!container) return;
  container->SetName("line_" + std::to_string(index));
  SceneObject* copy = Clone(shape->GetSceneObject(), container->GetTransform());
  copy->SetName("line");
  engine::Transform* cont = copy->GetTransform()->Find("cont");
  // Without cont the copied line stays but is not recorded, so UpdateLineState cannot reach it.
  if (!cont) return;
  CheckLineState(cont->GetSceneObject(), index);
  mLines[index] = cont->GetSceneObject();
}

// Takes the vector by value: the routine goes on over later frames, when the caller's vector may
// be gone.
engine::Routine UIStrategyTree::Build(std::vector<int> tree) {
  const int rows = static_cast<int>(tree.size());
  // The first three rows are made without a pause; later ones yield after the row, after each node
  // and before the connector, so a row of two nodes takes four yields.
  for (int r = 0; r < rows && r < 3; ++r) {
    SceneObject* container = CreateRow(r, tree[r]);
    for (int c = 0; c < tree[r]; ++c) CreateNode(r, c, container);
    if (r + 1 < rows) CreateLine(r, tree[r], tree[r + 1]);
  }
  co_yield nullptr;
  for (int r = 3; r < rows; ++r) {
    SceneObject* container = CreateRow(r, tree[r]);
    co_yield nullptr;
    for (int c = 0; c < tree[r]; ++c) {
      CreateNode(r, c, container);
      co_yield nullptr;
    }
    co_yield nullptr;
    if (r + 1 < rows) CreateLine(r, tree[r], tree[r + 1]);
  }
}

// ---- UIResearchLine ----

void UIResearchLine::SetLineActive(int lineIndex, bool active) {
  // A patch that answers true replaces the rest of the method.
  if (engine::patch::PatchRegistry::Run("UIResearchLine.SetLineActive", lineIndex, active)) return;
  // lineIndex counts from 1: with four entries, 1 to 4 pass.
  if (lineIndex < 1 || lineIndex - 1 >= static_cast<int>(LineList.size())) return;
  for (const auto& image : LineList[lineIndex - 1].LineList) (void)image;  // what `active` changes is not settled
}

void UIResearchLine::Start() { engine::patch::PatchRegistry::Run("UIResearchLine.Start"); }

void UIResearchLine::Update() { engine::patch::PatchRegistry::Run("UIResearchLine.Update"); }
