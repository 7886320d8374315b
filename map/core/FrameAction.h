#pragma once
// The unit of deferred map work. An action takes steps (Do) until it reports
// that it has finished; an action with children runs its own work first and
// then one child per step. Concrete kinds come from their own pools and go
// back to them in OnDestroyImpl. An action owns its children.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class FrameActionType : int32_t {
  AddTileObject = 0,
  RemoveTileObject = 1,
  UpdateTileObject = 2,
  UpdateTileObjects = 3,
  CheckDecorationObjectOverlap = 4,
  SetGridObjectVisibility = 5,
  ShowFrontTile = 6,
  HideFrontTile = 7,
  UpdateFrontLayerViewport = 8,
  SetObjectActive = 9,
};

// Run mode of a queue, kept and reported; the per-frame run treats every queue alike.
enum class FrameActionFlag : int32_t {
  None = 0,
  kRunOneAction = 1,
  kRunOneFullAction = 2,
};

class FrameAction : public std::enable_shared_from_this<FrameAction> {
 public:
  FrameAction() = default;
  virtual ~FrameAction() = default;
  FrameAction(const FrameAction&) = delete;
  FrameAction& operator=(const FrameAction&) = delete;

  // The object id in the high 32 bits, the type in the low ones.
  static int64_t MakeKeyHelper(int32_t id, FrameActionType type) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) |
                                static_cast<uint64_t>(static_cast<int64_t>(type)));
  }

  // Every kind calls it when it takes an action from its pool.
  void InitAction() { executeTimeStamp = -1; }
  // One step; true when the action has finished.
  bool Do();
  // Between its first step and the end of its children.
  bool IsRunning() const {
    return nextExecutingChildActionIndex >= 0 &&
           nextExecutingChildActionIndex < static_cast<int32_t>(childActions.size());
  }
  // Destroys the children, then the action itself (back to the pools).
  void OnDestroy();
  void AddChildAction(std::shared_ptr<FrameAction> action) { childActions.push_back(std::move(action)); }
  void AddChildActions(const std::vector<std::shared_ptr<FrameAction>>& actions) {
    childActions.insert(childActions.end(), actions.begin(), actions.end());
  }

  virtual void OnDestroyImpl() = 0;
  virtual void DoImpl() = 0;
  // A finished action with children is stepped again (a kept-alive one starting its next run).
  virtual void OnFinish() {}
  virtual std::string debugInfo() const = 0;
  virtual std::string name() const = 0;
  virtual bool isEnabled() const { return true; }
  // Not released when finished: back to the end of its queue for the next frame.
  virtual bool keepAlive() const { return false; }
  virtual int64_t key() const = 0;
  virtual FrameActionType type() const = 0;

  // The frame in which a kept-alive action last finished; 0 when made, -1 once initialised.
  int64_t executeTimeStamp = 0;
  std::vector<std::shared_ptr<FrameAction>> childActions;
  int32_t nextExecutingChildActionIndex = -1;
};
