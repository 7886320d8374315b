-- The platform services: the plug-in host and a share through its facade.
-- On a device no share kit is registered, so the call answers nothing; in
-- the editor (`kxw --editor`) the facade answers at once.
local PlatformSample = {}

function PlatformSample.Start()
  -- The boot object has started the host: its root object, the activity and the plug-ins.
  -- The device: its UDID survives a reinstall through the file on shared storage.
  local F = KX.Foundation
  print("PlatformSample: UDID " .. F.GetUDID())
  print("PlatformSample: DeviceInfo " .. F.DeviceInfo())
  -- The native platform services: the stand-in answers on a thread of its own,
  -- the handler runs on the main thread at the host's next drain.
  KXW.SDKPlatformServices.PictureCode(function(requestId, result)
    print(string.format("PlatformSample: PictureCode answered %s %s (main thread: %s)", requestId, result,
      tostring(KXW.ThreadMgr.IsMainThread())))
  end)
  local S = KXW.SDKShare
  S.ShareText(S.Platform.Facebook, "KXW", "A share from the sample", false, function(code, msg)
    print(string.format("PlatformSample: ShareText answered (%d, \"%s\")", code, msg))
  end, "", "", "")
end

return PlatformSample
