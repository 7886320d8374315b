/*
 * Fits rectangles to the screen's aspect ratio, to their own start ratio or to another rectangle,
 * and lays out grid columns and chat labels. UIAutoResize, UISizeRelateLockAnchor and the grid
 * component record base values in Start and compute later fits from them, so repeated changes do
 * not build up. UIAutoResize and UISizeRelateLock check every frame, UISizeRelateLockAnchor and
 * the grid react to dimension callbacks, and UIScreenScale and UIScaleAdapteByAnother fit once per
 * Start. UIChatHelper has no instance state and works on the objects passed to it.
 */
#include "ui/widgets/game/UIScreenAdapt.h"

#include <cmath>
#include <string>

#include "engine/render/Screen.h"
#include "engine/runtime/Log.h"
#include "ui/framework/KXWRichText.h"
#include "ui/widgets/controls/KXWControls.h"

using engine::RectTransform;
using engine::Vector2;

namespace {

float ScreenAspect() { return static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height()); }

RectTransform* OwnRect(engine::Component& c) { return dynamic_cast<RectTransform*>(c.GetTransform()); }

}  // namespace

// ---- UIAutoResize ----

int UIAutoResize::GetSignOfAnchor(AnchorHorizontal anchor) {
  return anchor == AnchorHorizontal::Left ? -1 : anchor == AnchorHorizontal::Right ? 1 : 0;
}

int UIAutoResize::GetSignOfAnchor(AnchorVertical anchor) {
  return anchor == AnchorVertical::Top ? -1 : anchor == AnchorVertical::Bottom ? 1 : 0;
}

void UIAutoResize::Start() {
  mRectTransform = engine::Ref<RectTransform>(OwnRect(*this));
  if (RectTransform* rt = mRectTransform.Get()) {
    position = mOrigPos = mCurtPos = rt->anchoredPosition;
    mOrigSize = rt->GetRect().Size();
  }
  mWidth = static_cast<int>(designResolution.x);
  mHeight = static_cast<int>(designResolution.y);
  AutoResize();
}

void UIAutoResize::Update() { AutoResize(); }

void UIAutoResize::AutoResize() {
  RectTransform* rt = mRectTransform.Get();
  if (!rt) return;
  // Written back every frame, so a move made directly on the rect is undone; move it through
  // `position`.
  rt->anchoredPosition = mCurtPos;
  const int sw = engine::Screen::Width(), sh = engine::Screen::Height();
  // Start sets mWidth and mHeight to the design size, so a screen of exactly that size keeps the
  // rect's authored size.
  if (sw == mWidth && sh == mHeight && mOrigPos == position) return;
  mOrigPos = position;
  mWidth = sw;
  mHeight = sh;
  Vector2 size = mOrigSize, pos = position;
  const float a = ScreenAspect(), r = designResolution.x / designResolution.y;
  if (a > r) {
    // On a 2400 x 1080 screen with a 1920 x 1080 design, a / r is 1.25: a width of 400 becomes
    // 500, and a Left anchor then shifts x by -1 * 100 * 0.5 = -50. Constraint::Horizontal keeps
    // the width, and so the position.
    size.x = mOrigSize.x * (constraint == Constraint::Horizontal ? 1.0f : a / r);
    pos.x += static_cast<float>(GetSignOfAnchor(anchorHorizontal)) * (size.x - mOrigSize.x) * 0.5f;
  } else if (a < r) {
    size.y = mOrigSize.y * (constraint == Constraint::Vertical ? 1.0f : r / a);
    pos.y += static_cast<float>(GetSignOfAnchor(anchorVertical)) * (size.y - mOrigSize.y) * 0.5f;
  }
  rt->sizeDelta = size;
  mCurtPos = pos;
  rt->anchoredPosition = pos;
}

// ---- UIScreenScale ----

void UIScreenScale::Start() {
  if (!target) target = engine::Ref<RectTransform>(OwnRect(*this));
  RectTransform* rt = target.Get();
  if (!rt) return;
  const double a = static_cast<double>(engine::Screen::Width()) / static_cast<double>(engine::Screen::Height());
  // The wider limit is tested first because such screens also pass the second. 2340 x 1080 (2.17)
  // lands here, 2160 x 1080 (2.0) in the next branch, and 1920 x 1080 (1.778) stays just under
  // 1.78 and keeps its anchors.
  if (a > 2.1) {
    rt->anchorMax = {0.9458128f, 1};
    rt->anchorMin = {0.054187194f, SimIphoneX ? 0.044444446f : 0.0f};
  } else if (a > 1.78) {
    rt->anchorMin = {0.04f, 0};
    rt->anchorMax = {0.96f, 1};
  }
}

// ---- UISizeRelateLock ----

void UISizeRelateLock::Start() {
  m_rt = engine::Ref<RectTransform>(OwnRect(*this));
  if (!m_rt) return;
  w = m_rt->sizeDelta.x;
  h = m_rt->sizeDelta.y;
  if (h > 0) m_relateRate = w / h;
}

void UISizeRelateLock::Update() {
  RectTransform* rt = m_rt.Get();
  if (!rt) return;
  const Vector2 s = rt->sizeDelta;
  // Width wins when both sides changed. With a start of 200 x 100, width 300 writes height 150;
  // the next run sees the new height, records it and writes width 300 again, after which nothing
  // differs.
  if (s.x != w) {
    w = s.x;
    if (m_relateRate > 0) rt->sizeDelta = {s.x, s.x / m_relateRate};
  } else if (s.y != h) {
    h = s.y;
    if (m_relateRate > 0) rt->sizeDelta = {s.y * m_relateRate, s.y};
  }
}

// ---- UISizeRelateLockAnchor ----

void UISizeRelateLockAnchor::Start() {
  m_rt = engine::Ref<RectTransform>(OwnRect(*this));
  if (RectTransform* rt = m_rt.Get()) {
    sizeDelta = rt->sizeDelta;
    anchoredPosition = {rt->anchoredPosition.x, rt->anchoredPosition.y, rt->LocalPosition().z};
  }
  started_ = true;
  UpdateSizeDelta();
}

void UISizeRelateLockAnchor::OnRectTransformDimensionsChange() {
  // Its own writes change the dimensions too: they do not start the fit again.
  if (started_ && !updating_) UpdateSizeDelta();
}

void UISizeRelateLockAnchor::UpdateSizeDelta() {
  RectTransform* rt = m_rt.Get();
  if (!rt) return;
  updating_ = true;
  // The stretch rule needs anchors apart on both axes; a rect stretched on one axis goes by the
  // anchor rule.
  if (rt->anchorMin.x != rt->anchorMax.x && rt->anchorMin.y != rt->anchorMax.y) UpdateSizeDeltaStretch();
  else UpdateSizeDeltaAnchor();
  updating_ = false;
}

// At the designed aspect both rules give back the recorded size and position.
bool UISizeRelateLockAnchor::RestoreAtDesignAspect(RectTransform& rt, float a) const {
  // An exact comparison works for true 16:9 sizes: 1920 x 1080 and 1280 x 720 both divide to the
  // same float as R. 1366 x 768 does not, and goes through the formulas.
  if (a != R) return false;
  rt.sizeDelta = sizeDelta;
  rt.anchoredPosition = {anchoredPosition.x, anchoredPosition.y};
  return true;
}

void UISizeRelateLockAnchor::UpdateSizeDeltaAnchor() {
  RectTransform* rt = m_rt.Get();
  const float a = ScreenAspect();
  if (!rt || RestoreAtDesignAspect(*rt, a)) return;
  const Vector2 recorded{anchoredPosition.x, anchoredPosition.y};
  // A 4:3 screen gives 1.778 / 1.333 = 1.333; a 2:1 screen gives 1.125 + 0.222 / 10 = 1.147.
  const float f = a < R ? R / a : a / R + (a - R) / 10;
  const Vector2 size = sizeDelta * f;
  Vector2 offset;
  // Half the growth, signed by the anchor: 100 wider moves x by 50 for an anchor at 0, by 0 at the
  // centre and by -50 at 1. With a centred pivot this holds the anchored edge in place.
  if (rt->anchorMin.x == rt->anchorMax.x) offset.x = (0.5f - rt->anchorMin.x) * (size.x - sizeDelta.x);
  if (rt->anchorMin.y == rt->anchorMax.y) offset.y = (0.5f - rt->anchorMin.y) * (size.y - sizeDelta.y);
  rt->sizeDelta = size;
  rt->anchoredPosition = recorded + offset;
}

void UISizeRelateLockAnchor::UpdateSizeDeltaStretch() {
  RectTransform* rt = m_rt.Get();
  const float a = ScreenAspect();
  if (!rt || RestoreAtDesignAspect(*rt, a)) return;
  const Vector2 recorded{anchoredPosition.x, anchoredPosition.y};
  if (a < R) {
    const Vector2 size{sizeDelta.x * R / a, sizeDelta.y};
    rt->sizeDelta = size;
    rt->anchoredPosition = recorded + Vector2((size.x - sizeDelta.x) * 0.5f, 0);
  } else {
    rt->sizeDelta = {sizeDelta.x, sizeDelta.y * a / R};
    rt->anchoredPosition = recorded;
  }
}

// ---- UIScaleAdapteByAnother ----

void UIScaleAdapteByAnother::SetAnother(RectTransform* r) {
  if (r) defaultSize = r->GetRect().Size();
  another = engine::Ref<RectTransform>(r);
}

void UIScaleAdapteByAnother::Start() { StartCoroutine(Adapt()); }

engine::Routine UIScaleAdapteByAnother::Adapt() {
  co_yield nullptr;
  // Read after the one-frame wait, so a SetAnother call made in between still counts.
  RectTransform* r = another.Get();
  if (!r) co_return;
  // A zero or non-finite default would make the division below yield an unusable scale.
  if (!(std::isfinite(defaultSize.x) && std::isfinite(defaultSize.y)) || defaultSize.x == 0 || defaultSize.y == 0) {
    engine::Log::Error("UIScaleAdapteByAnother: " + GetSceneObject()->Name() +
                       " has no usable defaultSize; its scale stays");
    co_return;
  }
  const Vector2 size = r->GetRect().Size();
  GetTransform()->SetLocalScale({size.x / defaultSize.x, size.y / defaultSize.y, 1});
}

// ---- UIGridLayoutAutoSpacing ----

void UIGridLayoutAutoSpacing::Start() {
  gridlayout = engine::Ref<engine::GridLayoutGroup>(GetSceneObject()->GetComponent<engine::GridLayoutGroup>());
  rectTransform = engine::Ref<RectTransform>(OwnRect(*this));
  // Kept as the smallest gap, because UpdateCellSize overwrites the grid's own horizontal spacing.
  if (gridlayout) gridSpacing = gridlayout->spacing;
  started_ = true;
  UpdateCellSize();
}

void UIGridLayoutAutoSpacing::OnRectTransformDimensionsChange() {
  if (started_) UpdateCellSize();
}

void UIGridLayoutAutoSpacing::UpdateCellSize() {
  engine::GridLayoutGroup* grid = gridlayout.Get();
  RectTransform* rt = rectTransform.Get();
  if (!grid || !rt) return;
  const float width = rt->GetRect().width;
  const float step = grid->cellSize.x + gridSpacing.x;
  // Width 1100 with cells of 180 and a gap of 20 gives floor(1100 / 200) = 5 columns, and the gap
  // becomes 1100 / 5 - 180 = 40. At least one column is kept, so the division below does not meet
  // zero.
  const int columns = step > 0 ? std::max(1, static_cast<int>(std::floor(width / step))) : 1;
  grid->constraintCount = columns;
  grid->spacing = {width / static_cast<float>(columns) - grid->cellSize.x, grid->spacing.y};
  engine::LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// ---- UIChatHelper ----

namespace {

constexpr const char* kOtherText1 = "cont/cont_qipao/sp_qipao/content_sprite1/cont_text/lab";
constexpr const char* kOtherText2 = "cont/cont_qipao/sp_qipao/content_sprite2/cont_text/lab";
constexpr const char* kOtherSprite2 = "cont/cont_qipao/sp_qipao/content_sprite2";
constexpr const char* kSelfText = "cont/cont_qipao/sp_qipao/content_sprite/cont_text/lab";

engine::SceneObject* Child(engine::SceneObject* root, const char* path) {
  if (!root) return nullptr;
  engine::Transform* t = root->GetTransform()->Find(path);
  return t ? t->GetSceneObject() : nullptr;
}

// The bubble's text grows with its message: preferred width, no wrapping.
void GrowWithText(engine::SceneObject* lab) {
  if (!lab) return;
  if (auto* fitter = lab->GetComponent<KXW::UI::KXWContentSizeFitter>())
    fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  if (auto* text = lab->GetComponent<KXWRichText>()) text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
}

}  // namespace

void UIChatHelper::InitOtherMsgItem(engine::SceneObject* messageItem) {
  if (engine::SceneObject* second = Child(messageItem, kOtherSprite2); second && second->ActiveSelf())
    second->SetActive(false);
  GrowWithText(Child(messageItem, kOtherText1));
  GrowWithText(Child(messageItem, kOtherText2));
}

void UIChatHelper::InitSelfMsgItem(engine::SceneObject* messageItem) { GrowWithText(Child(messageItem, kSelfText)); }

void UIChatHelper::SetMsgItemLayout(engine::Text* textComponent) {
  if (!textComponent) return;
  auto* fitter = textComponent->GetSceneObject()->GetComponent<KXW::UI::KXWContentSizeFitter>();
  const float max = static_cast<float>(maxWidthOfMessageItem);
  if (textComponent->preferredWidth() >= max) {
    // The fitter must let go of the width, or it would replace the fixed one set next. With the
    // limit at 500, a preferred width of 500 wraps and 499 still grows.
    if (fitter) fitter->horizontalFit = engine::ContentSizeFitter::FitMode::Unconstrained;
    if (auto* rt = dynamic_cast<RectTransform*>(textComponent->GetTransform())) rt->sizeDelta = {max, rt->sizeDelta.y};
    textComponent->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
  } else {
    // Both settings are put back, so a label that wrapped before can take a short message.
    if (fitter) fitter->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    textComponent->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  }
  textComponent->SetVerticesDirty();
}
