// Cameras, the screen and renderers for scripts.
#include <mutex>
#include <tuple>

#include "engine/lua/Class.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

void ExportRenderTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    using lua::Class;
    using C = Camera;
    Class<C>("engine.Camera")
        .Base<Behaviour>()
        .Field("orthographic", &C::orthographic)
        .Field("orthographicSize", &C::orthographicSize)
        .Field("fieldOfView", &C::fieldOfView)
        .Field("nearClipPlane", &C::nearClipPlane)
        .Field("farClipPlane", &C::farClipPlane)
        .Field("depth", &C::depth)
        .Property("aspect", &C::Aspect, &C::SetAspect)
        .Property("pixelWidth", &C::PixelWidth)
        .Property("pixelHeight", &C::PixelHeight)
        .Method("WorldToScreenPoint", &C::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &C::ScreenToWorldPoint)
        .Method("WorldToViewportPoint", &C::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &C::ViewportToWorldPoint)
        .Method("ScreenToViewportPoint", &C::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &C::ViewportToScreenPoint)
        // origin x, y, z, then direction x, y, z
        .Method("ScreenPointToRay", [](const C& c, Vector3 s) {
          Ray r = c.ScreenPointToRay(s);
          return std::make_tuple(r.origin, r.direction);
        });
    Class<Screen>("engine.Screen")
        .StaticProperty("width", &Screen::Width)
        .StaticProperty("height", &Screen::Height)
        .Static("SetResolution", [](int w, int h, bool full) { Screen::SetResolution(w, h, full); });
    Class<Renderer>("engine.Renderer").Base<Behaviour>();
    Class<SpriteRenderer>("engine.SpriteRenderer").Base<Renderer>();
  });
}

namespace {
const StartupHook kExportHook(StartupPhase::BeforeFirstScene, "Render exports",
                              [] { lua::AddExports(&ExportRenderTypes); });
}  // namespace

}  // namespace engine
