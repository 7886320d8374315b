#include "map/core/BaseObject.h"

namespace KXW::Map {

BaseObject::BaseObject(int32_t id, ObjectFlag flag) : mID(id), mFlag(flag) {
  if (sAddObjects) AddObject(this);
}

// No map can be current until the map object exists; these then reach its registry.
void BaseObject::AddObject(BaseObject* obj) { (void)obj; }
void BaseObject::RemoveObject(BaseObject* obj) { (void)obj; }

}  // namespace KXW::Map
