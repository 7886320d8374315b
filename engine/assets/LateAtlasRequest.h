#pragma once
// The late atlas request: sprites packed into an atlas do not bring it along,
// so when the engine meets a sprite whose atlas is not loaded it raises this
// request with the atlas tag and a callback that wants the atlas. Whoever
// can find atlases registers; an unanswered request leaves the sprite without
// its atlas. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/SpriteAtlas.h"
#include "engine/collections/Event.h"

namespace engine {

class LateAtlasRequest {
 public:
  using Answer = std::function<void(const std::shared_ptr<SpriteAtlas>&)>;
  using Handler = std::function<void(const std::string& tag, const Answer& answer)>;

  // A token for Unregister.
  static EventToken Register(Handler handler);
  static bool Unregister(EventToken token);
  static int Registrations();
  // Asks every registered handler; false when none is registered.
  static bool Raise(const std::string& tag, const Answer& answer);

  static void ResetForTests();
};

}  // namespace engine
