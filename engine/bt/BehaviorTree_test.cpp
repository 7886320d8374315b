/*
 * Checks behaviour trees from JSON text to ticking, with small tasks that write what happens to
 * them into a shared log. The fixture registers those tasks by name, since parsing looks them up.
 * Most tests then put a parsed tree on a scene object, step the player and compare the last status
 * or the log; the decorator test executes the parsed tasks directly. The last two tests cover the
 * text form of variables and the messages for malformed trees.
 */
#include "engine/bt/BehaviorTree.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine::bt {
namespace {

// The parser creates the tasks, so a test has no handle on them; they report through this global
// instead.
std::vector<std::string> g_log;

// Answers `status` (1 failure, 2 success, 3 running), after `running` ticks of running.
struct Fixed : TaskOf<Fixed, Action> {
  std::string name = "?";
  int status = 2;
  int running = 0;
  bool throws = false;
  // Counts the ticks since the last start. It is not registered as a field, so JSON cannot set it.
  int ticks_ = 0;
  void OnStart() override {
    ticks_ = 0;
    g_log.push_back("start " + name);
  }
  TaskStatus OnUpdate() override {
    // Logged before the throw, so a throwing task still leaves its tick in the log.
    g_log.push_back("tick " + name);
    if (throws) throw std::runtime_error("broken " + name);
    // With running = 1 the first tick compares 0 < 1 and answers Running; the second compares 1 <
    // 1 and falls through to the status.
    if (ticks_++ < running) return TaskStatus::Running;
    return static_cast<TaskStatus>(status);
  }
  void OnEnd() override { g_log.push_back("end " + name); }
  void OnReset() override { g_log.push_back("reset " + name); }
};

// Compares afresh at every update and never answers Running, so a change to the variable shows the
// next time the task is run.
struct IsState : TaskOf<IsState, Conditional> {
  Shared<int> state;
  int wanted = 0;
  TaskStatus OnUpdate() override { return state.Value() == wanted ? TaskStatus::Success : TaskStatus::Failure; }
};

struct WriteVar : TaskOf<WriteVar, Action> {
  // Bound to a tree variable, this passes the value on to tasks that run later in the same tick.
  Shared<float> out;
  float value = 0;
  TaskStatus OnUpdate() override {
    out.SetValue(value);
    return TaskStatus::Success;
  }
};

struct ReadVar : TaskOf<ReadVar, Action> {
  // JSON gives either {"shared": "speed"}, which binds to a tree variable, or a plain value such
  // as 4.
  Shared<float> in;
  TaskStatus OnUpdate() override {
    // The cast drops the fraction, so 1.5 is logged as "read 1".
    g_log.push_back("read " + std::to_string(static_cast<int>(in.Value())));
    return TaskStatus::Success;
  }
};

struct Inverter : TaskOf<Inverter, Decorator> {
  TaskStatus Decorate(TaskStatus s) override {
    if (s == TaskStatus::Success) return TaskStatus::Failure;
    if (s == TaskStatus::Failure) return TaskStatus::Success;
    // Running passes through unchanged, because an unfinished child has no outcome to invert yet.
    return s;
  }
};

class BehaviorTreeTest : public testing::EngineTest {
 protected:
  BehaviorTreeTest() {
    // The log outlives each test, so entries left by an earlier one must go.
    g_log.clear();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    // The names given here are the keys that JSON uses under "fields". Registration has to come
    // before any Parse, which rejects an unknown task type.
    TaskTypes::Type<Fixed>("test.Fixed")
        .Field("name", &Fixed::name)
        .Field("status", &Fixed::status)
        .Field("running", &Fixed::running)
        .Field("throws", &Fixed::throws);
    TaskTypes::Type<IsState>("test.IsState").Field("state", &IsState::state).Field("wanted", &IsState::wanted);
    TaskTypes::Type<WriteVar>("test.Write").Field("out", &WriteVar::out).Field("value", &WriteVar::value);
    TaskTypes::Type<ReadVar>("test.Read").Field("in", &ReadVar::in);
    TaskTypes::Type<Inverter>("test.Inverter");
  }
  // Puts a tree on a new object. The object is inactive while the component is added, so the asset
  // and the restart flag are both set before activation.
  BehaviorTree* Tree(const std::string& json, bool restart = false) {
    SceneObject* o = SceneObject::Create("ai");
    o->SetActive(false);
    auto* t = o->AddComponent<BehaviorTree>();
    t->asset = BehaviorTreeAsset::Parse(json);
    t->restartWhenComplete = restart;
    o->SetActive(true);
    return t;
  }
  // JSON for one Fixed task. Leaf("b", 2, 1) runs for one tick and succeeds on the second. The
  // name is pasted in without escaping, so it must not contain quotes or backslashes.
  static std::string Leaf(const std::string& name, int status, int running = 0) {
    return R"({"type": "test.Fixed", "fields": {"name": ")" + name + R"(", "status": )" + std::to_string(status) +
           R"(, "running": )" + std::to_string(running) + "}}";
  }
  // Empties the log as it returns it, so each check sees only what happened since the previous
  // call.
  std::vector<std::string> Take() { return std::exchange(g_log, {}); }
};

TEST_F(BehaviorTreeTest, SequencesAndSelectorsOverEveryOutcome) {
  // The numbers are Fixed's statuses for the two children. In a sequence, 2 then 1 gives Failure
  // because b fails; in a selector, 1 then 2 gives Success because b makes up for a.
  struct Case {
    const char* composite;
    int a, b;
    TaskStatus expected;
  } cases[] = {
      {"bt.Sequence", 2, 2, TaskStatus::Success}, {"bt.Sequence", 2, 1, TaskStatus::Failure},
      {"bt.Sequence", 1, 2, TaskStatus::Failure}, {"bt.Sequence", 2, 3, TaskStatus::Running},
      {"bt.Selector", 1, 1, TaskStatus::Failure}, {"bt.Selector", 1, 2, TaskStatus::Success},
      {"bt.Selector", 2, 1, TaskStatus::Success}, {"bt.Selector", 1, 3, TaskStatus::Running},
  };
  // Trees from earlier cases stay in the scene and are stepped too, but only the status of the
  // newest is checked.
  for (const Case& c : cases) {
    // A child of status 3 stays running for good.
    BehaviorTree* t = Tree(std::string(R"({"root": {"type": ")") + c.composite + R"(", "children": [)" +
                           Leaf("a", c.a, c.a == 3 ? 99 : 0) + "," + Leaf("b", c.b, c.b == 3 ? 99 : 0) + "]}}");
    player.Step(0.1);
    EXPECT_EQ(t->LastStatus(), c.expected) << c.composite << " " << c.a << " " << c.b;
  }
}

TEST_F(BehaviorTreeTest, ARunningChildResumesAtTheNextTick) {
  BehaviorTree* t = Tree(R"({"root": {"type": "bt.Sequence", "children": [)" + Leaf("a", 2) + "," + Leaf("b", 2, 1) +
                         "," + Leaf("c", 2) + "]}}");
  player.Step(0.1);
  // A child that succeeds hands over within the same tick, so b starts at once. It answers
  // Running, hence no "end b" yet.
  EXPECT_EQ(Take(), (std::vector<std::string>{"start a", "tick a", "end a", "start b", "tick b"}));
  EXPECT_EQ(t->LastStatus(), TaskStatus::Running);
  player.Step(0.1);
  // The sequence goes straight back to b: no second "start b", and a is not run again.
  EXPECT_EQ(Take(), (std::vector<std::string>{"tick b", "end b", "start c", "tick c", "end c"}));
  EXPECT_EQ(t->LastStatus(), TaskStatus::Success);
  EXPECT_TRUE(t->IsFinished());
  player.Step(0.1);  // finished for good
  EXPECT_TRUE(Take().empty());
  // Still 2 after three steps, as a finished tree is no longer ticked.
  EXPECT_EQ(t->Ticks(), 2);

  // This leaf fails, which shows that restarting does not depend on success. Three frames give
  // three ticks, one run per frame.
  BehaviorTree* again = Tree(R"({"root": )" + Leaf("x", 1) + "}", true);
  player.StepFrames(3, 0.1);
  EXPECT_EQ(again->Ticks(), 3);  // restarts after each finish
}

TEST_F(BehaviorTreeTest, DecoratorsRunTheirChildAndResetReachesEveryTask) {
  // The tasks run straight from the parsed asset, with null as the second argument, so no
  // component or scene object takes part.
  auto plain = BehaviorTreeAsset::Parse(R"({"root": {"type": "bt.Decorator", "children": [)" + Leaf("a", 1) + "]}}");
  EXPECT_EQ(detail::Execute(*plain->root, nullptr), TaskStatus::Failure);  // the child's status
  // A decorator without a child succeeds. The temporary asset lives until the end of the full
  // expression, long enough for its root to run.
  EXPECT_EQ(detail::Execute(*BehaviorTreeAsset::Parse(R"({"root": {"type": "bt.Decorator"}})")->root, nullptr),
            TaskStatus::Success);
  EXPECT_EQ(detail::Execute(*BehaviorTreeAsset::Parse(R"({"root": {"type": "bt.Action"}})")->root, nullptr),
            TaskStatus::Success);  // an empty action succeeds
  auto inverted = BehaviorTreeAsset::Parse(R"({"root": {"type": "test.Inverter", "children": [)" + Leaf("a", 1) + "]}}");
  EXPECT_EQ(detail::Execute(*inverted->root, nullptr), TaskStatus::Success);

  // Child a needs five running ticks, so one Execute leaves it in progress and b untouched.
  auto seq = BehaviorTreeAsset::Parse(R"({"root": {"type": "bt.Sequence", "children": [)" + Leaf("a", 2, 5) + "," +
                                      Leaf("b", 2) + "]}}");
  EXPECT_EQ(detail::Execute(*seq->root, nullptr), TaskStatus::Running);
  EXPECT_TRUE(seq->root->Children()[0]->IsRunning());
  // Drops the entries of the first run, so the next check sees the reset alone.
  Take();
  seq->root->ResetTree();
  // The reset reaches b although it never started, and the running a gets no "end a".
  EXPECT_EQ(Take(), (std::vector<std::string>{"reset a", "reset b"}));
  EXPECT_FALSE(seq->root->Children()[0]->IsRunning());
  detail::Execute(*seq->root, nullptr);
  // A resumed task would log "tick a" first; "start a" shows that the running state is gone.
  EXPECT_EQ(Take().front(), "start a");  // starts over
}

TEST_F(BehaviorTreeTest, TasksShareTreeVariablesAndTreesHaveTheirOwnCopy) {
  const std::string json = R"({"variables": [{"name": "speed", "type": "float", "value": 1.5}],
      "root": {"type": "bt.Sequence", "children": [
        {"type": "test.Read", "fields": {"in": {"shared": "speed"}}},
        {"type": "test.Write", "fields": {"out": {"shared": "speed"}, "value": 7}},
        {"type": "test.Read", "fields": {"in": {"shared": "speed"}}},
        {"type": "test.Read", "fields": {"in": 4}}]}})";
  BehaviorTree* one = Tree(json);
  BehaviorTree* two = Tree(json);
  player.Step(0.1);
  // Each tree reads 1.5, writes 7, reads 7 and then reads its literal 4. The second tree's first
  // read is 1 and not 7, so the first tree's write did not reach it.
  EXPECT_EQ(Take(), (std::vector<std::string>{"read 1", "read 7", "read 4", "read 1", "read 7", "read 4"}));
  EXPECT_EQ(*one->GetVariable("speed")->As<float>(), 7.0f);
  one->SetVariable("speed", 2.0f);
  EXPECT_EQ(*two->GetVariable("speed")->As<float>(), 7.0f);
  EXPECT_EQ(*one->asset->variables[0].As<float>(), 1.5f);  // the asset keeps its values

  one->SetVariable("speed", 3);  // an int on a float variable: refused
  EXPECT_EQ(*one->GetVariable("speed")->As<float>(), 2.0f);
  EXPECT_TRUE(WasLogged(LogType::Error, "the variable speed is a float; a int is refused"));
  one->SetVariable("nothing", 1.0f);
  EXPECT_TRUE(WasLogged(LogType::Warning, "no variable nothing"));
}

TEST_F(BehaviorTreeTest, AnExternalConditionIsSeenAtTheNextTick) {
  // Restart must be on: the first tick finishes with Failure, and a finished tree would not
  // evaluate the condition again.
  BehaviorTree* t = Tree(R"({"variables": [{"name": "condState", "type": "int", "value": 1}],
      "root": {"type": "test.IsState", "fields": {"state": {"shared": "condState"}, "wanted": 2}}})", true);
  player.Step(0.1);
  EXPECT_EQ(t->LastStatus(), TaskStatus::Failure);
  // The value goes from 1 to the wanted 2 between ticks, and the next run answers Success.
  t->SetVariable("condState", 2);
  player.Step(0.1);
  EXPECT_EQ(t->LastStatus(), TaskStatus::Success);
}

TEST_F(BehaviorTreeTest, AThrowingTaskFailsForThatTick) {
  BehaviorTree* t = Tree(R"({"root": {"type": "bt.Selector", "children": [
      {"type": "test.Fixed", "fields": {"name": "bad", "throws": true}}, )" + Leaf("good", 2) + "]}}");
  player.Step(0.1);
  // The exception is logged and does not escape the step. The selector takes it as a failure and
  // moves on to the good child.
  EXPECT_TRUE(WasLogged(LogType::Exception, "broken bad"));
  EXPECT_EQ(t->LastStatus(), TaskStatus::Success);
}

TEST_F(BehaviorTreeTest, TextForms) {
  // Find's result is dereferenced at once, so a kind must be registered before k is asked for it.
  auto k = [](const char* kind) -> const VariableKind& { return *VariableKinds::Find(kind); };
  SceneObject* hero = SceneObject::Create("hero");
  struct Case {
    // Built from name, kind and value; the any has to hold the kind's own C++ type, hence 1.5f and
    // not 1.5.
    SharedVariable v;
    const char* text;
  } cases[] = {
      {{"o", k("object"), std::any(Ref<SceneObject>())}, "null"},
      {{"o", k("object"), std::any(Ref<SceneObject>(hero))}, "hero"},
      {{"l", k("objectList"), std::any(std::vector<Ref<SceneObject>>{Ref<SceneObject>(hero), {}})}, "[hero, null]"},
      {{"f", k("float"), std::any(1.5f)}, "1.5"},
      {{"f", k("float"), std::any(24.0f)}, "24"},
      {{"i", k("int"), std::any(-1)}, "-1"},
      {{"b", k("bool"), std::any(true)}, "True"},
      {{"b", k("bool"), std::any(false)}, "False"},
      {{"v", k("vector3"), std::any(Vector3(1, 2.26f, -3))}, "(1.0, 2.3, -3.0)"},
      {{"q", k("quaternion"), std::any(Quaternion::Identity())}, "(0.0, 0.0, 0.0, 1.0)"},
      {{"s", k("string"), std::any(std::string("go"))}, "go"},
      {{"m", k("layerMask"), std::any(LayerMask{1024})}, "1024"},
  };
  // A lone float prints as short as it can, 24.0f as "24", while vector and quaternion components
  // get one decimal, 2.26 becoming "2.3".
  for (const Case& c : cases) EXPECT_EQ(c.v.ToString(), c.text) << c.v.Kind().name;

  // Game code registers kinds with their own text.
  VariableKinds::Register<Vector2>("test.point", [](const Vector2& v) { return "point " + std::to_string(int(v.x)); });
  // Possible only after the Register call above, which makes the kind known to k.
  SharedVariable point("p", k("test.point"), std::any(Vector2(3, 4)));
  EXPECT_EQ(point.ToString(), "point 3");
  auto asset = BehaviorTreeAsset::Parse(R"({"variables": [{"name": "p", "type": "test.point", "value": [5, 6]}],
      "root": {"type": "bt.Action"}})");
  // The JSON array [5, 6] became a Vector2, and the registered text function prints only its x.
  EXPECT_EQ(asset->variables[0].ToString(), "point 5");
}

TEST_F(BehaviorTreeTest, MalformedTreesAreRejectedWhole) {
  std::string deep = R"({"type": "bt.Action"})";
  // Wraps from the inside out: 64 decorators around one action make 65 nested tasks, one level
  // over the limit.
  for (int i = 0; i < 64; ++i) deep = R"({"type": "bt.Decorator", "children": [)" + deep + "]}";
  struct Case {
    std::string json;
    // A fragment of the expected message; the full text may also say where in the tree the error
    // lies, such as root.children[0].
    const char* message;
  } cases[] = {
      {"[]", "a behaviour tree is a JSON object"},
      {R"({"variables": []})", "needs a \"root\""},
      {R"({"root": {"type": "test.Nope"}})", "root (test.Nope): unknown task type test.Nope"},
      {R"({"root": {"type": "bt.Sequence", "children": [{"type": "test.Fixed", "fields": {"status": "x"}}]}})",
       "root.children[0] (test.Fixed): field status"},
      {R"({"root": {"type": "test.IsState", "fields": {"state": {"shared": "ghost"}}}})", "names no variable ghost"},
      {R"({"variables": [{"name": "s", "type": "float"}], "root": {"type": "test.IsState", "fields": {"state": {"shared": "s"}}}})",
       "the variable s is a float, not a int"},
      {R"({"variables": [{"name": "s", "type": "colour"}], "root": {"type": "bt.Action"}})", "unknown kind colour"},
      {R"({"variables": [{"name": "s", "type": "int"}, {"name": "s", "type": "int"}], "root": {"type": "bt.Action"}})",
       "named twice"},
      {R"({"variables": [{"name": "s", "type": "int", "value": "x"}], "root": {"type": "bt.Action"}})", "variable 0 (s)"},
      {R"({"root": {"type": "bt.Action", "children": [{"type": "bt.Action"}]}})", "takes at most 0 children"},
      {R"({"root": {"type": "bt.Decorator", "children": [{"type": "bt.Action"}, {"type": "bt.Action"}]}})",
       "takes at most 1 children"},
      {R"({"root": )" + deep + "}", "deeper than 64"},
  };
  for (const Case& c : cases) {
    try {
      BehaviorTreeAsset::Parse(c.json);
      // Reached only if Parse accepted the text. It records a failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.json;
    } catch (const prefab::DescriptionError& e) {
      // Only a DescriptionError is caught, so an error of an unrelated type fails the test instead
      // of passing for a rejection.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace engine::bt
