/*
 * Checks that OnInstantiate returns the pointer it was given and writes one Log line to the engine
 * log. EngineLines is attached first so that it catches both lines.
 */
#include "core/log/InjectObject.h"

#include <gtest/gtest.h>

#include "core/log/LogTesting.h"

namespace KXW::Debugger::testing {
namespace {

struct Tree : engine::Object {
  using engine::Object::Object;
};

using InjectObjectTest = LogFixture;

TEST_F(InjectObjectTest, NotesTheObjectInTheEngineLogAndReturnsItUnchanged) {
  EngineLines engine;
  engine.Attach();
  Tree tree("Tree");
  EXPECT_EQ(KXW::Inject::InjectObject::OnInstantiate(&tree), &tree);
  // T cannot be deduced from nullptr, hence the explicit <Tree>.
  EXPECT_EQ(KXW::Inject::InjectObject::OnInstantiate<Tree>(nullptr), nullptr);
  auto lines = engine.Snapshot();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "InjectObject OnInstantiate Tree");
  EXPECT_EQ(lines[0].type, engine::LogType::Log);
  EXPECT_EQ(lines[1].message, "InjectObject OnInstantiate ");
}

}  // namespace
}  // namespace KXW::Debugger::testing
