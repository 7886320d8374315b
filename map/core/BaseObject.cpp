#include "map/core/BaseObject.h"

#include "map/core/Map.h"
#include "map/core/MapObjectManager.h"

namespace KXW::Map {

BaseObject::BaseObject(int32_t id, ObjectFlag flag) : mID(id), mFlag(flag) {
  if (sAddObjects) AddObject(this);
}

BaseObject::~BaseObject() {
  if (mRegistry) mRegistry->Forget(this);
}

// While no map is current there is no registry to enter, and that is no error.
void BaseObject::AddObject(BaseObject* obj) {
  if (::Map* map = ::Map::currentMap) map->AddObject(obj);
}
void BaseObject::RemoveObject(BaseObject* obj) {
  if (::Map* map = ::Map::currentMap) map->RemoveObject(obj);
}

}  // namespace KXW::Map
