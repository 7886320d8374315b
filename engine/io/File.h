#pragma once
// Whole-file helpers. Failures throw IoError naming the path and the reason.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/IoError.h"

namespace engine {

using Bytes = std::vector<uint8_t>;

// Who may read a file that is written whole: everyone the umask lets (0644),
// or its owner only (0600), for files that hold secrets.
enum class FileAccess { Shared, OwnerOnly };

class File {
 public:
  // Whether a regular file (or a link to one) is there.
  static bool Exists(const std::string& path);
  static Bytes ReadAllBytes(const std::string& path);
  // The file's text as UTF-8, decoded by its byte-order mark (TextDecoding).
  static std::string ReadAllText(const std::string& path);

  // Replace the file as a whole: the bytes go to a temporary file in the same
  // folder, which is flushed to disk and renamed over the target, so a reader
  // or a crash sees either the old content or the new one. The folder must exist.
  // A file that cannot be made or put in place throws FileOpenError; a failure
  // while writing (a full disk) a plain IoError. Either way the old file stays.
  static void WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes,
                            FileAccess access = FileAccess::Shared);
  static void WriteAllText(const std::string& path, std::string_view text, bool withBom = false,
                           FileAccess access = FileAccess::Shared);

  // Removes the temporary files that writers killed mid-write left in the
  // folder ("<file>.tmp-<pid>-<n>" of a process that is gone); how many. The
  // first write into a folder in a process does this by itself.
  static size_t RemoveStaleTemporaries(const std::string& folder);

  // Appends in a single write to a file opened for appending (created when
  // missing), so appenders in other threads or processes never split it.
  static void AppendAllText(const std::string& path, std::string_view text);

  // Removes the file; a missing file is no error.
  static void Delete(const std::string& path);
  // Renames `from` to `to`, replacing a file already at `to`.
  static void Move(const std::string& from, const std::string& to);
  static int64_t Size(const std::string& path);
};

class Directory {
 public:
  static bool Exists(const std::string& path);
  // Creates the folder with every missing level; an existing one is no error.
  static void Create(const std::string& path);
  // Full paths of the regular files / folders directly inside, sorted by name.
  static std::vector<std::string> GetFiles(const std::string& path);
  static std::vector<std::string> GetDirectories(const std::string& path);
  // Removes the folder; with `recursive` everything in it too. A missing folder is no error.
  static void Delete(const std::string& path, bool recursive = false);
};

// A file kept open for shared appending: other writers (threads, processes) may
// append to the same file; each Append is one write and is never split by theirs.
class AppendFile {
 public:
  // Opens (creating when missing) or throws IoError.
  explicit AppendFile(const std::string& path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Throws IoError when the write fails or the file was closed.
  void Append(std::string_view text);
  void Close();
  bool IsOpen() const;
  const std::string& FilePath() const { return path_; }

 private:
  const std::string path_;
  mutable std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace engine
