#pragma once
// File helpers on Android external storage. Paths "below the root" are the
// storage root followed by the argument as it is (it starts with "/"), and
// empty while the write permission is missing; the others are complete paths.
// Texts are UTF-8 without a byte-order mark. Main thread.
#include <string>
#include <vector>

#include "core/common/Stream.h"

namespace KX {

class GameFileUtilAndroid {
 public:
  static bool mCanWriteStorage;

  static std::string GetAndroidExternalStoragePath();
  static std::string GetWriteDir() { return GetAndroidExternalStoragePath(); }
  static std::string GetWritePath(const std::string& filepath);
  static void RequestExternal();

  static bool FileExist(const std::string& filepath);
  // outFullPath is set to the full path when the answer is true.
  static bool FileExist(const std::string& filepath, std::string& outFullPath);
  static std::string FilePath(const std::string& filepath);
  // The stream's bytes from its position to its end; null: false.
  static bool Save(const KXW::MemoryStream* m, const std::string& path);
  static bool Save(const std::vector<char>* buffer, const std::string& path);
  static bool CreateFolderByFile(const std::string& filepath);
  static bool FileRemove(const std::string& path);
  static bool Rename(const std::string& from, const std::string& to);
  static std::vector<std::string> GetFileName(const std::string& dirPath);
  // Throws when dirPath does not exist.
  static std::vector<std::string> GetDirs(const std::string& dirPath);
  static std::vector<std::string> GetAllFileName(const std::string& rootPath);
  // Failing to open the file is an error to the caller.
  static void WriteFile(const std::string& fileName, const std::string& info);
  static void AppendFile(const std::string& fileName, const std::string& info);
  static std::string ReadFile(const std::string& fileName);
  // An output is filled only when it is given (not null).
  static void SeparateFileDirAndName(const std::string& fullFileName, std::string* fileDir, std::string* fileName);
  static void SeparateFileDirNameExt(const std::string& fullFileName, std::string* fileDir, std::string* fileName,
                                     std::string* ext);
  static std::string GetParentDir(const std::string& fileName);
};

}  // namespace KX
