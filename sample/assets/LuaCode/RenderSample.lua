-- The render sample: what the device says of itself, then a camera that
-- renders on request into a render texture it clears to orange, the render
-- the engine recorded and the colour read back from the texture.
local RenderSample = {}

function RenderSample.Start()
  local d = engine.Device
  print(string.format("RenderSample: device %s, %d cores at %d MHz (%s), %s %s, %d MB, %s", d.deviceModel,
    d.processorCount, d.processorFrequency, d.processorType, d.graphicsDeviceVendor, d.graphicsDeviceName,
    d.systemMemorySize, d.operatingSystem))

  local camera = engine.SceneObject.New("CaptureCamera"):AddComponent("engine.Camera")
  camera.Enabled = false  -- renders only when asked
  camera.clearFlags = engine.CameraClearFlags.SolidColor
  camera:SetBackgroundColor(1, 0.5, 0, 1)
  local target = engine.RenderTexture.New(64, 64, 24)
  target.Name = "Capture"
  camera.targetTexture = target
  camera:Render()
  local name, frame, targetName, mask = engine.Graphics.LastRender()
  print(string.format("RenderSample: rendered %s into %s at frame %d, culling mask %d", name, targetName, frame, mask))

  engine.RenderTexture.active = target
  local readBack = engine.Texture2D.New(64, 64, engine.TextureFormat.RGB24, false)
  readBack:ReadPixels(0, 0, 64, 64, 0, 0)
  readBack:Apply()
  engine.RenderTexture.active = nil
  local r, g, b, a = readBack:GetPixel(32, 32)
  print(string.format("RenderSample: read back (%.2f, %.2f, %.2f, %.2f)", r, g, b, a))
end

return RenderSample
