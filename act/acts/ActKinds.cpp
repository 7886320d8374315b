#include "act/acts/ActKinds.h"

#include "act/ActMgr.h"
#include "act/acts/ActActSetTimeline.h"
#include "act/acts/ActAnimation.h"
#include "act/acts/ActLuaFunc.h"
#include "act/acts/ActSound.h"

namespace KXW::Act {

namespace {
template <class T>
void Kind(const char* typeWord) {
  ActMgr::RegisterActKind(typeWord, [](ActSet& set, PropertiesParameter& para) { return std::make_shared<T>(set, para); });
}
}  // namespace

void RegisterActKinds() {
  Kind<ActAnimation>("ActAnimation");
  Kind<ActSound>("ActSound");
  Kind<ActLuaFunc>("ActLuaFunc");
  Kind<ActActSetTimeline>("ActActSetTimeline");
}

}  // namespace KXW::Act
