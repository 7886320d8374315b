#include "devtools/DevtoolsExports.h"

#include <mutex>

#include "devtools/DevelopTools.h"
#include "engine/lua/Class.h"

namespace KXW {

void ExportDevtools() {
  static std::once_flag once;
  std::call_once(once, [] {
    using engine::lua::Class;
    using engine::lua::Enum;
    using T = DevelopTools;
    Enum<T::Env>("KXW.DevelopTools.Env")
        .Value("None", T::Env::None)
        .Value("Dev", T::Env::Dev)
        .Value("Beta", T::Env::Beta)
        .Value("Gold", T::Env::Gold);
    Class<T>("KXW.DevelopTools")
        .StaticProperty("E", &T::E, &T::SetE)
        .StaticField("DisableUpdate", &T::DisableUpdate)
        .StaticField("DisableGuide", &T::DisableGuide)
        .Static("ProcessStartupParms", &T::ProcessStartupParms)
        .Static("GetIntentData", &T::GetIntentData)
        .Static("GetDataFromIOSURL", [] { return T::GetDataFromIOSURL(); })
        .Method("SetDataFromIOSURL", &T::SetDataFromIOSURL);
  });
}

}  // namespace KXW
