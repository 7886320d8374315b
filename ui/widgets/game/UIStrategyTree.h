#pragma once
// A tree-shaped screen (strategy or research tree) built from row sizes: rows
// of nodes laid out by layout groups and, between two neighbouring rows, a
// connector shape chosen by the two rows' node counts. Each node is filled by
// a callback; connector pieces are lit or dark and solid or not from a
// per-row bit mask. The first three rows are built at once, the rest one node
// per frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

class UIStrategyTree : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIStrategyTree";
  using CreateNodeHandler = std::function<void(engine::SceneObject* node, int row, int col)>;

  engine::Ref<engine::SceneObject> lineRoot;
  engine::Ref<engine::SceneObject> nodeRoot;
  engine::Ref<engine::SceneObject> line;
  engine::Ref<engine::SceneObject> node;
  std::shared_ptr<engine::Sprite> darkReal, darkUnReal, lightReal, lightUnReal;
  CreateNodeHandler mCreateNodeHandler;
  std::map<int, engine::Ref<engine::SceneObject>> mLines;
  std::vector<int32_t> mLineState;

  void BuildTree(const std::vector<int>& tree, CreateNodeHandler createNodeHandler, std::vector<int32_t> lineState);
  // A row outside the states throws ArgumentError.
  void UpdateLineState(int row, int32_t lineState);
  void CheckLineState(engine::SceneObject* go, int row);
  engine::SceneObject* Clone(engine::SceneObject* go, engine::Transform* parent) const;
  void CreateNode(int row, int col, engine::SceneObject* parent);
  void CreateLine(int index, int tNum, int bNum);
  engine::Routine Build(std::vector<int> tree);

  // Whether piece `child` of a connector is lit by the state.
  static bool IsLit(int32_t state, int child);

  UIStrategyTree() = default;
  UIStrategyTree(const UIStrategyTree& o)
      : Behaviour(o), lineRoot(o.lineRoot), nodeRoot(o.nodeRoot), line(o.line), node(o.node), darkReal(o.darkReal),
        darkUnReal(o.darkUnReal), lightReal(o.lightReal), lightUnReal(o.lightUnReal) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIStrategyTree>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    lineRoot = map.Map(lineRoot);
    nodeRoot = map.Map(nodeRoot);
    line = map.Map(line);
    node = map.Map(node);
  }

 private:
  engine::SceneObject* CreateRow(int row, int count);
};

// Connector lines set up in the scene: records of images with a state flag.
class UIResearchLine : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIResearchLine";
  struct Line {
    std::vector<engine::Ref<engine::Image>> LineList;
    bool state = false;
  };
  std::vector<Line> LineList;

  // Empty in this build: they exist so that a patch can replace them.
  void SetLineActive(int lineIndex, bool active);
  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIResearchLine>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (Line& l : LineList)
      for (auto& i : l.LineList) i = map.Map(i);
  }
};
