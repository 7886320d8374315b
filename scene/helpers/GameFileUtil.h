#pragma once
// The files scripts keep on the device. Relative paths are joined to the
// writable data directory by plain concatenation; every path that reaches the
// file system must lie, normalised, inside that directory (scripts come in
// downloaded bundles and must not reach the rest of the device).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KXW {

struct GameFileUtilError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GameFileUtil {
 public:
  static const std::string& writeFileDirectory();
  static std::string GetWriteDir() { return writeFileDirectory(); }
  static std::string GetWritePath(const std::string& filepath) { return writeFileDirectory() + filepath; }
  static std::string FilePath(const std::string& filepath);
  static bool FileExist(const std::string& filepath);
  static bool FileExist(const std::string& filepath, std::string& outFullPath);
  static bool CreateFolderByFile(const std::string& filepath);
  // Throws GameFileUtilError when no slash lies between the second and the second-to-last character.
  static std::string GetParentDir(const std::string& fileName);
  // A part is written only into a slot that holds a string.
  static void SeparateFileDirAndName(const std::string& fullFileName, std::optional<std::string>& fileDir,
                                     std::optional<std::string>& fileName);
  // Throws GameFileUtilError when the name is asked for and no dot follows the last slash.
  static void SeparateFileDirNameExt(const std::string& fullFileName, std::optional<std::string>& fileDir,
                                     std::optional<std::string>& fileName, std::optional<std::string>& ext);

  // The bytes from the stream's position to its end; false for no stream.
  static bool Save(const std::vector<uint8_t>* stream, size_t position, const std::string& path);
  static bool Save(const std::string* text, const std::string& path);
  static bool FileRemove(const std::string& path);
  static bool Rename(const std::string& from, const std::string& to);
  // Throw GameFileUtilError when the file cannot be opened.
  static void WriteFile(const std::string& fileName, const std::string& info);
  static void AppendFile(const std::string& fileName, const std::string& info);
  static std::string ReadFile(const std::string& fileName);

  // In ordinal name order within each folder.
  static std::vector<std::string> GetFileName(const std::string& dirPath);
  // Throw GameFileUtilError for a path that is not an existing folder.
  static std::vector<std::string> GetDirs(const std::string& dirPath);
  static std::vector<std::string> GetAllFileName(const std::string& rootPath);
  static void DebugHook(const std::string&, int) {}

  // Whether a path, normalised, lies inside the writable data directory (a
  // relative one counts from the working folder, as the file system reads it).
  static bool IsInsideDataDirectory(const std::string& path);
  static void ResetForTests();
};

}  // namespace KXW
