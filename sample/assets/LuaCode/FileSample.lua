-- The file helpers: a note in the data folder, written, appended, read and
-- listed; a second run first reads what the last one left there.
local FileSample = {}

function FileSample.Start()
  local G = GameFileUtil
  local path = "sample/notes.txt"
  local ok, full = G.FileExist(path, "")
  if ok then
    print("FileSample: the last run left " .. full .. ": " .. (G.ReadFile(path):gsub("\n", " | ")))
  end
  G.WriteFile(path, "written by the file sample")
  G.AppendFile(path, "appended on line two")
  print("FileSample: reads " .. (G.ReadFile(path):gsub("\n", " | ")))
  for _, f in ipairs(G.GetAllFileName(G.GetWritePath("sample"))) do
    print("FileSample: lists " .. select(2, G.SeparateFileDirAndName(f, nil, "")))
  end
  print("FileSample: device storage " .. tostring(DeviceUtils.GetDeviceRomSize()) .. " bytes, OS type " ..
        ApplicationUtil.GetOSType())
end

return FileSample
