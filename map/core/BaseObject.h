#pragma once
// The root of every runtime object the map knows by an integer id. A new
// object enters the current map's object registry by itself while
// sAddObjects is on; with no map current it is simply not entered.
#include <cstdint>
#include <memory>

class MapObjectManager;

namespace KXW::Map {

enum class ObjectFlag : uint32_t {
  None = 0,
  kObjectDestroyed = 1,
  kAddToObjectList = 2,
  kUseRenderTextureModel = 4,
};

constexpr ObjectFlag operator|(ObjectFlag a, ObjectFlag b) {
  return static_cast<ObjectFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr ObjectFlag operator&(ObjectFlag a, ObjectFlag b) {
  return static_cast<ObjectFlag>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr ObjectFlag operator~(ObjectFlag a) { return static_cast<ObjectFlag>(~static_cast<uint32_t>(a)); }

// Shared ownership lets the registry keep an object marked destroyed alive until its OnDestroy.
class BaseObject : public std::enable_shared_from_this<BaseObject> {
 public:
  // A pool that builds objects before it knows their ids turns this off
  // around the construction and registers them itself.
  static inline bool sAddObjects = true;

  BaseObject(int32_t id, ObjectFlag flag);
  // Leaves the registry that holds it, so that no registry is left with a freed object.
  virtual ~BaseObject();
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;

  virtual void OnDestroy() = 0;
  virtual int32_t propertySetID() const { return 0; }
  virtual void SetPropertySetID(int32_t) {}

  int32_t id() const { return mID; }
  // The registry keeps the object under the id it was entered with.
  void SetId(int32_t id) { mID = id; }
  ObjectFlag flag() const { return mFlag; }

  void AddObjectFlag(ObjectFlag bits) { mFlag = mFlag | bits; }
  void RemoveObjectFlag(ObjectFlag bits) { mFlag = mFlag & ~bits; }
  bool HasObjectFlag(ObjectFlag bits) const { return (mFlag & bits) != ObjectFlag::None; }
  void SetObjectFlag(ObjectFlag flag) { mFlag = flag; }

  // Enter in and remove from the current map's registry; nothing while no map is current.
  static void AddObject(BaseObject* obj);
  static void RemoveObject(BaseObject* obj);

 protected:
  int32_t mID = 0;
  ObjectFlag mFlag = ObjectFlag::kAddToObjectList;

 private:
  friend class ::MapObjectManager;
  // The registry that refers to this object (by entry or destruction queue), and the id it is entered under.
  MapObjectManager* mRegistry = nullptr;
  int32_t mRegisteredID = 0;
  int32_t mQueuedCount = 0;  // places in that registry's destruction queue
};

}  // namespace KXW::Map
