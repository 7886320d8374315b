#include "core/common/TextAssetHelper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TextAssetHelperTest, ScriptMadeAssetsAnswerOnlyTheirOwnFields) {
  using Bytes = std::vector<uint8_t>;
  auto bundled = std::make_shared<engine::TextAsset>("t", std::string_view("\xEF\xBB\xBFhello"));
  EXPECT_EQ(TextAssetHelper::GetText(bundled.get()), "hello");
  EXPECT_EQ(TextAssetHelper::GetBytes(bundled.get()).size(), 8u);

  auto made = std::make_shared<ABTextAsset>("made");
  EXPECT_EQ(TextAssetHelper::GetText(made.get()), "");
  made->ABText = "text only";
  EXPECT_EQ(TextAssetHelper::GetText(made.get()), "text only");
  EXPECT_EQ(TextAssetHelper::GetBytes(made.get()), Bytes{});  // not derived from ABText
  made->ABBytes = {1, 2, 3};
  EXPECT_EQ(TextAssetHelper::GetBytes(made.get()), (Bytes{1, 2, 3}));
  EXPECT_EQ(TextAssetHelper::GetText(made.get()), "text only");
  const engine::TextAsset* asBase = made.get();
  EXPECT_TRUE(asBase->Bytes().empty());  // the engine asset's own bytes stay apart
  EXPECT_EQ(TextAssetHelper::GetBytes(asBase), (Bytes{1, 2, 3}));

  EXPECT_EQ(TextAssetHelper::GetText(nullptr), "");
  EXPECT_TRUE(TextAssetHelper::GetBytes(nullptr).empty());
}

}  // namespace
