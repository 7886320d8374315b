/*
 * Gives the act manager a factory for each act class, keyed by a type word, so that acts can be
 * created from text. Registration has to run before the first act is requested by its word.
 */
#include "act/acts/ActKinds.h"

#include "act/ActMgr.h"
#include "act/acts/ActActSetTimeline.h"
#include "act/acts/ActAnimation.h"
#include "act/acts/ActAreaEffect.h"
#include "act/acts/ActEffect.h"
#include "act/acts/ActLightningChain.h"
#include "act/acts/ActLinkEffect.h"
#include "act/acts/ActLuaFunc.h"
#include "act/acts/ActRotation.h"
#include "act/acts/ActSound.h"
#include "act/acts/ActTrackEffect.h"

namespace KXW::Act {

namespace {
// T needs a constructor taking the set and its parameters. The lambda captures nothing, so it
// holds no state between acts.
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
  Kind<ActEffect>("ActEffect");
  Kind<ActAreaEffect>("ActAreaEffect");
  Kind<ActTrackEffect>("ActTrackEffect");
  Kind<ActLinkEffect>("ActLinkEffect");
  Kind<ActLightningChain>("ActLightningChain");
  Kind<ActRotation>("ActRotation");
}

}  // namespace KXW::Act
