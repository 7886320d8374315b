
/*
 * Binds the developer tools to names that Lua scripts can use. The static kDevtoolsExports object
 * is handed ExportDevtools during static initialisation, and that function describes the
 * environment enum, the DevelopTools class and the two asset-replacement classes.
 */
#include "devtools/DevelopTools.h"
#include "devtools/assets_replace/ARShell.h"
#include "devtools/assets_replace/AssetsReplace.h"
#include "engine/lua/Class.h"

namespace KXW {

namespace {
void ExportDevtools() {
  using engine::lua::Class;
  using engine::lua::Enum;
  using T = DevelopTools;
  // None is listed for completeness of the enum; reading DevelopTools.E never gives it, since the
  // getter turns it into Gold.
  Enum<T::Env>("KXW.DevelopTools.Env")
      .Value("None", T::Env::None)
      .Value("Dev", T::Env::Dev)
      .Value("Beta", T::Env::Beta)
      .Value("Gold", T::Env::Gold);
  // E goes through a getter and a setter, so a script's assignment ends in SetE, which ignores it.
  // The two switches are bound to the variables themselves, so scripts can write them. The lambda
  // turns the reference that GetDataFromIOSURL returns into a copy.
  Class<T>("KXW.DevelopTools")
      .StaticProperty("E", &T::E, &T::SetE)
      .StaticField("DisableUpdate", &T::DisableUpdate)
      .StaticField("DisableGuide", &T::DisableGuide)
      .Static("ProcessStartupParms", &T::ProcessStartupParms)
      .Static("GetIntentData", &T::GetIntentData)
      .Static("GetDataFromIOSURL", [] { return T::GetDataFromIOSURL(); })
      .Method("SetDataFromIOSURL", &T::SetDataFromIOSURL)
      .Method("SetPlayerID", &T::SetPlayerID);
  // The live asset-replacement tool's start operations, for a patch that wakes it.
  using AR = AssetsReplace::AssetsReplace;
  Class<AR>("KXW.AssetsReplace.AssetsReplace")
      .Static("InitObjectRoot", &AR::InitObjectRoot)
      .Static("InitMatchList", &AR::InitMatchList)
      .Static("InitNet", &AR::InitNet)
      .Static("RefreshAllSceneObject", &AR::RefreshAllSceneObject)
      .Static("ClearSceneObjectHookMark", &AR::ClearSceneObjectHookMark);
  // Scripts can only query the server here; Init and Release are not bound.
  Class<AssetsReplace::ARShell>("KXW.AssetsReplace.ARShell")
      .Static("IsServerReady", &AssetsReplace::ARShell::IsServerReady)
      .Static("ServerPort", &AssetsReplace::ARShell::ServerPort);
}
const engine::lua::Exports kDevtoolsExports(&ExportDevtools);
}  // namespace

}  // namespace KXW
