/*
 * Binds a few C++ types and runs scripts against them to check how calls, values, callbacks,
 * events and object lifetimes cross between C++ and Lua. Export declares the types once, before
 * the first environment is built, and the environment then gives scripts their tables. Each test
 * has an environment of its own, but the exported types and Widget's static members last for the
 * whole process, so the lifetime tests compare the live count with one taken at their start.
 */
#include "engine/lua/Class.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Log.h"

namespace bindtest {

enum class Kind { Small = 1, Large = 2 };

struct Shape {
  virtual ~Shape() = default;
  std::string label = "shape";
  std::string Describe() const { return "shape " + label; }
};

// A bound type that exercises every call form.
struct Widget : Shape {
  // Raised by the three constructors and lowered by the destructor, so it is the number of Widgets
  // that exist now.
  static inline int alive = 0;
  static inline int created = 0;
  static inline double scale = 1.0;

  int total = 0;
  engine::Vector3 position;
  Kind kind = Kind::Small;
  std::function<int(int)> transform;
  engine::Event<int, std::string> changed;
  engine::Event<int> listeners;

  Widget() { ++alive, ++created; }
  explicit Widget(int start) : total(start) { ++alive, ++created; }
  // Copies the label (through Shape), total and kind. Position, transform and both events start
  // fresh, so a clone carries no handlers.
  Widget(const Widget& o) : Shape(o), total(o.total), kind(o.kind) { ++alive, ++created; }
  ~Widget() override { --alive; }

  int Add(int n) { return total += n; }
  std::string Add(const std::string& s) { return label += s; }
  // Adds the product: starting from 1, Add(2, 3) gives 1 + 6 = 7, which tells this overload from
  // the others.
  int Add(int a, int b) { return total += a * b; }

  // On failure value is left untouched, so a script sees whatever the out value started with.
  bool TryGet(const std::string& key, int& value) const {
    if (key != "total") return false;
    value = total;
    return true;
  }
  int Total() const { return total; }
  void SetTotal(int v) { total = v; }
  int Apply(int v) const { return transform ? transform(v) : v; }
  void Fail() const { throw std::invalid_argument("widget refused"); }
  static int Twice(int v) { return v * 2; }
};

// A type that a shared_ptr owns but that scripts also get by plain pointer.
struct Node : std::enable_shared_from_this<Node> {
  explicit Node(int i) : id(i) {}
  int id;
};

void Export() {
  static bool done = false;
  // Both the fixture and ClassEnvTest call this. A second pass would add the same overloads,
  // constants and alias to the types again.
  if (done) return;
  done = true;
  using engine::lua::Class;
  using engine::lua::Out;
  using engine::lua::InOut;
  Class<Shape>("Test.Shape").Field("label", &Shape::label).Method("Describe", &Shape::Describe).Alias("Shapes.Shape");
  // The casts on Add are needed because its bare name stands for three member functions, from
  // which the template could not deduce one.
  Class<Widget>("Test.Widget")
      .Base<Shape>()
      .Constructor<>()
      .Constructor<int>()
      .Method("Add", static_cast<int (Widget::*)(int)>(&Widget::Add))
      .Method("Add", static_cast<std::string (Widget::*)(const std::string&)>(&Widget::Add))
      .Method("Add", static_cast<int (Widget::*)(int, int)>(&Widget::Add))
      .Method("TryGet", [](const Widget& w, const std::string& key, Out<int>& value) { return w.TryGet(key, *value); })
      .Method("Bump", [](Widget& w, InOut<int>& v) { *v += w.total; })
      .Method("Apply", &Widget::Apply)
      .Method("Fail", &Widget::Fail)
      .Method("Clone", [](const Widget& w) { return w; })
      .Method("SetPosition", [](Widget& w, engine::Vector3 p) { w.position = p; })
      .Method("SetPosition", [](Widget& w, engine::Vector2 p) { w.position = engine::Vector3(p.x, p.y, -1); })
      .Method("GetPosition", [](const Widget& w) { return w.position; })
      .Method("Offset", [](const Widget& w, engine::Vector3 by, Out<engine::Vector3>& moved) {
        *moved = w.position + by;
        // With the position (4, 5, -1) and by = (10, 0, 1), moved is (14, 5, 0), whose length is
        // about 14.9, so the result is true.
        return (w.position + by).Magnitude() > 10;
      })
      .Property("Total", &Widget::Total, &Widget::SetTotal)
      .Property("Kind", [](const Widget& w) { return w.kind; })
      .Field("transform", &Widget::transform)
      .Event("changed", &Widget::changed)
      .Method("AddListener", [](Widget& w, const engine::lua::Handler<void(int)>& h) { w.listeners.Add(h.key, h.fn); })
      .Method("RemoveListener", [](Widget& w, const engine::lua::Handler<void(int)>& h) { return w.listeners.Remove(h.key); })
      .Static("Twice", &Widget::Twice)
      .Static("Alive", [] { return Widget::alive; })
      .StaticField("scale", &Widget::scale)
      .StaticProperty("Doubled", [] { return Widget::scale * 2; })
      .Constant("Limit", 10);
  // No constructor is exported, so scripts get a Node only from C++.
  Class<Node>("Test.Node").Field("id", &Node::id);
  engine::lua::Enum<Kind>("Test.Kind").Value("Small", Kind::Small).Value("Large", Kind::Large);
  // Naming Widget again extends the type exported above: Sum ends up in the same table as New. A
  // nil argument arrives as a null pointer and counts as zero.
  Class<Widget>("Test.Widget").Static("Sum", [](Widget* a, Widget* b) { return (a ? a->total : 0) + (b ? b->total : 0); });
}

}  // namespace bindtest

namespace engine::lua {
namespace {

class ClassTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is made, and so before its env member is built.
  static void SetUpTestSuite() { bindtest::Export(); }
  LuaValue Run(const std::string& code) {
    auto r = env.DoString(code);
    // Only the first result is kept, so in a script that returns several values just the first is
    // checked; no result reads as nil.
    return r.empty() ? LuaValue() : r[0];
  }
  std::string ErrorOf(const std::string& code) {
    try {
      env.DoString(code);
    } catch (const LuaError& e) {
      return e.what();
    }
    // Returned when the script succeeds, so a search for the expected message then fails.
    return "no error";
  }
  LuaEnv env;
};

TEST_F(ClassTest, AnAliasIsTheTypesOwnTable) {
  EXPECT_EQ(Run("return Shapes.Shape == Test.Shape"), LuaValue(true));
  // The write through one name shows up under the other only if both lead to one table.
  EXPECT_EQ(Run("Shapes.Shape.Made = 3; return Test.Shape.Made"), LuaValue(3));
}

TEST_F(ClassTest, OverloadsAreChosenByArgumentKindsAndCount) {
  // Each script builds its own widget, so the results do not depend on the order: New(5):Add(3) is
  // 5 + 3 = 8, and Add('!') appends to the default label "shape".
  struct Case {
    const char* code;
    LuaValue result;
  };
  const Case cases[] = {
      {"return Test.Widget.New():Add(3)", LuaValue(3)},
      {"return Test.Widget.New(5):Add(3)", LuaValue(8)},
      {"return Test.Widget.New():Add('!')", LuaValue("shape!")},
      {"return Test.Widget.New(1):Add(2, 3)", LuaValue(7)},
      {"return Test.Widget.New():Add(2.0)", LuaValue(2)},
      {"local w = Test.Widget.New(); w:Add(1); w:Add(1); return w.Total", LuaValue(2)},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.result) << c.code;

  // The receiver counts as an argument, hence userdata comes first in the list and the script's
  // first argument is #2 in the messages below.
  EXPECT_NE(ErrorOf("Test.Widget.New():Add({})").find("no overload of 'Test.Widget:Add' takes (userdata, table)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Test.Widget.New():Add()").find("no overload"), std::string::npos);
  EXPECT_NE(ErrorOf("Test.Widget.New():Apply('x')").find("bad argument #2 to 'Test.Widget:Apply' (number expected, got string)"),
            std::string::npos);
  // Methods belong to instances and not to the type table, so the lookup gives nil and Lua itself
  // refuses the call.
  EXPECT_NE(ErrorOf("Test.Widget.Apply(1, 2)").find("attempt to call a nil value"), std::string::npos);
  // Being a number, 2.9 selects the int overload; the conversion then refuses it instead of
  // rounding, unlike 2.0 above.
  EXPECT_NE(ErrorOf("Test.Widget.New():Add(2.9)").find("bad argument #2 to 'Test.Widget:Add' (number has no integer representation)"),
            std::string::npos);
  // This is 2^32 + 5, which would turn into 5 if it were cut to 32 bits.
  EXPECT_NE(ErrorOf("Test.Widget.New():Add(4294967301)").find("bad argument #2 to 'Test.Widget:Add' (value 4294967301 out of range"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Test.Widget.New():Add(1, 2^40)").find("bad argument #3 to 'Test.Widget:Add'"), std::string::npos);
  // The dot call passes the table as the receiver, so the check of the object itself is what
  // fails.
  EXPECT_NE(ErrorOf("local w = Test.Widget.New(); w.Apply({}, 2)").find("Test.Widget expected, got table"),
            std::string::npos);
}

TEST_F(ClassTest, OutValuesComeBackAsExtraResults) {
  // The script passes only the key; the out value takes no argument and follows the bool as a
  // second result.
  auto r = env.DoString("local w = Test.Widget.New(9)\nreturn w:TryGet('total')");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1], LuaValue(9));
  r = env.DoString("return Test.Widget.New(9):TryGet('other')");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].ToBool());
  // TryGet did not assign it, so this is the zero it started with.
  EXPECT_EQ(r[1], LuaValue(0));
  // An in-out value is read from its argument (nil reads as zero).
  EXPECT_EQ(Run("return Test.Widget.New(4):Bump(10)"), LuaValue(14));
  // Bump returns nothing itself, so the in-out value is the first result: 10 + 4 = 14 above, 0 + 4
  // = 4 here.
  EXPECT_EQ(Run("return Test.Widget.New(4):Bump(nil)"), LuaValue(4));
}

TEST_F(ClassTest, VectorsCrossAsSeparateNumbers) {
  // w is a global so that the later chunks can go on using it.
  auto r = env.DoString("w = Test.Widget.New(); w:SetPosition(1, 2, 3); return w:GetPosition()");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], LuaValue(1.0));
  EXPECT_EQ(r[2], LuaValue(3.0));
  r = env.DoString("w:SetPosition(4, 5); return w:GetPosition()");  // the two-number overload
  // Two numbers match the Vector2 overload, which sets z to -1.
  EXPECT_EQ(r[2], LuaValue(-1.0));
  r = env.DoString("return w:Offset(10, 0, 1)");
  // The bool comes first, then the three numbers of moved; the last is -1 + 1 = 0.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1], LuaValue(14.0));
  EXPECT_EQ(r[3], LuaValue(0.0));
  EXPECT_NE(ErrorOf("w:SetPosition(1, 'a', 3)").find("no overload"), std::string::npos);
}

TEST_F(ClassTest, PropertiesFieldsStaticsConstantsAndEnums) {
  EXPECT_EQ(Run("local w = Test.Widget.New(); w.Total = 12; return w.Total"), LuaValue(12));
  EXPECT_EQ(Run("local w = Test.Widget.New(); w.label = 'x'; return w:Describe()"), LuaValue("shape x"));
  EXPECT_EQ(Run("return Test.Widget.New().Kind == Test.Kind.Small"), LuaValue(true));
  EXPECT_EQ(Run("return Test.Kind.Large"), LuaValue(2));
  EXPECT_EQ(Run("return Test.Widget.Twice(21)"), LuaValue(42));
  EXPECT_EQ(Run("return Test.Widget.Limit"), LuaValue(10));
  // The assignment goes through the static setter into the C++ variable, which Doubled then reads.
  // It stays 3 after this test, as it belongs to the process.
  EXPECT_EQ(Run("Test.Widget.scale = 3; return Test.Widget.Doubled"), LuaValue(6.0));
  EXPECT_EQ(bindtest::Widget::scale, 3.0);
  // custom has no setter, so it is stored as a plain field of the type table.
  EXPECT_EQ(Run("Test.Widget.custom = 'kept'; return Test.Widget.custom"), LuaValue("kept"));
  // Kind was exported with a getter only, so it can be read but not assigned.
  EXPECT_NE(ErrorOf("Test.Widget.New().Kind = 2").find("Test.Widget has no writable member 'Kind'"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Test.Widget.New().nothing = 2").find("no writable member 'nothing'"), std::string::npos);
  // Reading an unknown member gives nil, whereas writing one raises an error.
  EXPECT_TRUE(Run("return Test.Widget.New().nothing").IsNil());
  EXPECT_EQ(Run("return Test.Widget.Sum(Test.Widget.New(2), nil)"), LuaValue(2));
  // The false is the first result: Describe is not on the type table, only on instances.
  EXPECT_EQ(Run("return Test.Shape.Describe ~= nil, Test.Widget.New():Describe()"), LuaValue(false));
}

TEST_F(ClassTest, ScriptFunctionsBecomeTypedCallbacks) {
  env.DoString("w = Test.Widget.New(); w.transform = function(v) return v * 10 end");
  // The comma expression pushes the global and then yields -1 as its index. The pointer stays
  // valid after the pop because the global w still holds the object.
  auto* w = Stack<bindtest::Widget*>::Get(env.State(), (lua_getglobal(env.State(), "w"), -1));
  lua_pop(env.State(), 1);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->transform);
  EXPECT_EQ(w->transform(4), 40);
  EXPECT_EQ(Run("return w:Apply(5)"), LuaValue(50));
  // A callback read back into Lua is callable there too.
  EXPECT_EQ(Run("return w.transform(6)"), LuaValue(60));
  env.DoString("w.transform = function(v) error('no ' .. v) end");
  // The script's error has to reach the C++ caller of the std::function as a LuaError.
  try {
    w->transform(1);
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("no 1"), std::string::npos);
  }
  // The other direction: the text of a C++ exception becomes the message of the script's error.
  EXPECT_NE(ErrorOf("w:Fail()").find("widget refused"), std::string::npos);
  env.DoString("w.transform = nil");
  EXPECT_FALSE(w->transform);
}

TEST_F(ClassTest, EventHandlersAreAddedAndRemovedByFunctionIdentity) {
  auto shared = std::make_shared<bindtest::Widget>();
  bindtest::Widget& owned = *shared;
  // The test keeps its own share, so owned stays valid whatever the scripts do with w.
  Stack<std::shared_ptr<bindtest::Widget>>::Push(env.State(), shared);
  lua_setglobal(env.State(), "w");
  env.DoString(R"(
    log = {}
    function f(n, s) log[#log + 1] = 'f' .. n .. s end
    function g(n) log[#log + 1] = 'g' .. n end
    w.changed:Add(f)
    w.changed:Add(g)
    w.changed:Add(f)
  )");
  // Adding f twice makes two registrations.
  EXPECT_EQ(owned.changed.Count(), 3);
  owned.changed.Invoke(1, "a");
  // A different function with the same body is not f.
  EXPECT_EQ(Run("return w.changed:Remove(function(n, s) log[#log + 1] = 'f' .. n .. s end)"), LuaValue(false));
  EXPECT_EQ(Run("return w.changed:Remove(f)"), LuaValue(true));  // the most recent f
  owned.changed.Invoke(2, "b");
  // g ignores the string. The tail "f2b g2" shows that the later f went; had the first one gone,
  // it would read "g2 f2b".
  EXPECT_EQ(Run("return table.concat(log, ' ')"), LuaValue("f1a g1 f1a f2b g2"));
  EXPECT_EQ(Run("w.changed:RemoveAll(); return w.changed:Count()"), LuaValue(0));

  // C++ listener APIs get the function's identity with the callback.
  env.DoString("w:AddListener(g); w:AddListener(g)");
  owned.listeners.Invoke(7);
  EXPECT_EQ(Run("return w:RemoveListener(g), w:RemoveListener(f)"), LuaValue(true));
  // g was added twice and each removal takes one registration, so one is left.
  EXPECT_EQ(owned.listeners.Count(), 1);
  EXPECT_EQ(Run("return log[#log]"), LuaValue("g7"));

  // A handler that raises is logged by the event and the others still run.
  std::vector<std::string> logged;
  Log::SetConsoleEcho(false);
  Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  env.DoString("log = {}; w.changed:Add(function() error('bad handler') end); w.changed:Add(g)");
  owned.changed.Invoke(3, "c");
  Log::ResetForTests();
  // The failing handler was added before g, so this entry proves that the event went on after the
  // error.
  EXPECT_EQ(Run("return log[1]"), LuaValue("g3"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("bad handler"), std::string::npos);
}

// A plain test without the fixture, because the environment has to close halfway through while the
// widget lives on. It therefore calls Export itself.
TEST(ClassEnvTest, ClosingAnEnvironmentRemovesItsHandlers) {
  bindtest::Export();
  bindtest::Widget owned;
  {
    LuaEnv env;
    Stack<bindtest::Widget*>::Push(env.State(), &owned);
    lua_setglobal(env.State(), "w");
    env.DoString("w.changed:Add(function() end); w.changed:Add(print)");
    owned.changed.Add([](int, std::string) {});
    EXPECT_EQ(owned.changed.Count(), 3);
  }
  EXPECT_EQ(owned.changed.Count(), 1);  // the C++ handler stays
  // Handlers of the closed environment would run in a Lua state that no longer exists, so none may
  // be left here.
  owned.changed.Invoke(1, "after");
}

TEST_F(ClassTest, ObjectsKeepIdentityAndLifetime) {
  int before = bindtest::Widget::alive;
  // Clone returns a copy by value, which becomes a new object with its own Lua value.
  EXPECT_EQ(Run("local w = Test.Widget.New(); local c = w:Clone(); return rawequal(w, c), w == w"), LuaValue(false));
  env.DoString("collectgarbage('collect')");
  // Both the widget and its clone were locals of a finished chunk, so a full collection destroys
  // them.
  EXPECT_EQ(bindtest::Widget::alive, before);

  // The same C++ object pushed twice is the same Lua value.
  bindtest::Widget owned(3);
  Stack<bindtest::Widget*>::Push(env.State(), &owned);
  Stack<bindtest::Widget*>::Push(env.State(), &owned);
  EXPECT_TRUE(lua_rawequal(env.State(), -1, -2));
  lua_setglobal(env.State(), "a");
  lua_setglobal(env.State(), "b");
  // Lua compares table keys by raw identity, so this works only if both pushes gave one value.
  EXPECT_EQ(Run("local t = {[a] = 1}; return t[b]"), LuaValue(1));
  EXPECT_EQ(Run("return tostring(a):match('^Test.Widget: ') ~= nil"), LuaValue(true));

  // Shared objects stay alive while C++ holds them.
  auto shared = Run("return Test.Widget.New(8)").As<std::shared_ptr<bindtest::Widget>>();
  // The script has dropped its reference, so from here the shared_ptr alone keeps the widget
  // alive.
  env.DoString("collectgarbage('collect')");
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->total, 8);
}

TEST_F(ClassTest, HandlersAddedFromScriptsDoNotKeepTheirObjectsAlive) {
  const int before = bindtest::Widget::alive;
  for (int round = 0; round < 10; ++round) {
    env.DoString(R"(
      for i = 1, 1000 do
        local w = Test.Widget.New(i)
        w.changed:Add(function() end)
      end
      collectgarbage('collect')
    )");
    // The environment keeps a binding for every handler added. If a binding held its widget
    // instead of watching it, each round would leave 1000 widgets behind.
    EXPECT_EQ(bindtest::Widget::alive, before) << "round " << round;
  }
  // The registrations of collected objects are dropped as new ones come.
  EXPECT_LE(detail::EnvCore::Of(env.State())->events.size(), 2000u);
  // Those of live objects still work and still go when the environment closes.
  auto kept = Run("keep = Test.Widget.New(); keep.changed:Add(function(n) keep.Total = n end); return keep")
                  .As<std::shared_ptr<bindtest::Widget>>();
  kept->changed.Invoke(42, "");
  EXPECT_EQ(kept->total, 42);
  // print was never added, so removing it changes nothing.
  EXPECT_EQ(Run("keep.changed:Remove(print); return keep.changed:Count()"), LuaValue(1));
}

TEST_F(ClassTest, APlainPointerAtADeadObjectsAddressIsANewObject) {
  lua_State* L = env.State();
  // Fixed storage makes sure that the second Node gets exactly the address of the first.
  alignas(bindtest::Node) unsigned char memory[sizeof(bindtest::Node)];
  // The memory is a local array, so the deleter may only run the destructor and not free anything.
  auto destroyOnly = [](bindtest::Node* n) { n->~Node(); };
  auto first = std::shared_ptr<bindtest::Node>(new (memory) bindtest::Node(1), destroyOnly);
  Stack<bindtest::Node*>::Push(L, first.get());
  lua_setglobal(L, "old");
  EXPECT_EQ(Run("return old.id"), LuaValue(1));
  // Ends the first Node while the script's global old still refers to it. The address is then
  // reused, so it alone cannot tell the two objects apart.
  first.reset();
  auto second = std::shared_ptr<bindtest::Node>(new (memory) bindtest::Node(2), destroyOnly);
  ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(memory));
  Stack<bindtest::Node*>::Push(L, second.get());
  lua_setglobal(L, "new");
  // The result is false only if both the raw and the ordinary comparison say that the values
  // differ.
  EXPECT_EQ(Run("return rawequal(old, new) or old == new"), LuaValue(false));
  EXPECT_EQ(Run("return new.id"), LuaValue(2));
  lua_getglobal(L, "old");
  EXPECT_EQ(Stack<bindtest::Node*>::Get(L, -1), nullptr);  // reads as absent, not as the new one
  lua_pop(L, 1);
  // The same live object pushed again is still the same Lua value.
  Stack<bindtest::Node*>::Push(L, second.get());
  lua_getglobal(L, "new");
  // The fresh push is at -2 and the global at -1.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
}

}  // namespace
}  // namespace engine::lua
