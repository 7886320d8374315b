/*
 * Reads, writes, lists and splits file paths for the Android storage folder, asking for the write
 * permission when a path below the root is needed. Calls that take a path below the root go
 * through GetWritePath, whose empty answer stands for "no permission or no root" and makes them do
 * nothing or answer false. WriteFile, ReadFile, Rename and the listing calls take complete paths
 * and skip that step. Most failures are logged and answered with false or an empty text, but
 * failing to open a file for writing is thrown to the caller. The one shared state is the
 * permission flag.
 */
#include "platform/device/GameFileUtilAndroid.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/io/File.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/runtime/Log.h"
#include "platform/device/Foundation.h"

namespace KX {
namespace {

namespace fs = std::filesystem;
using engine::android::AndroidJavaClass;
using engine::android::AndroidJavaObject;

// The file system's own order of a folder's entries, files or folders.
std::vector<std::string> Entries(const std::string& dir, bool folders) {
  // The iterator throws when the folder is missing or cannot be opened, and nothing here catches
  // it. Entries that are neither a regular file nor a folder are left out of both lists.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (folders ? e.is_directory() : e.is_regular_file()) out.push_back(e.path().string());
  }
  return out;
}

// Opens for writing, replacing or appending; a failure to open is the caller's.
std::ofstream Open(const std::string& path, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  // Checked here, before Write turns stream exceptions on, so a failed open reaches the caller
  // instead of ending as a log line.
  if (!out) throw engine::Error("Could not open the file " + path);
  return out;
}

// Writes, logging a failure as `what` {message}; the stream closes either way.
template <class F>
void Write(std::ofstream& out, const std::string& what, F f) {
  try {
    // Streams report errors through state bits by default; without this line a failed write would
    // pass unnoticed. The callers' `what` ends in an opening brace, which the log line closes.
    out.exceptions(std::ios::badbit | std::ios::failbit);
    f(out);
  } catch (const std::exception& e) {
    engine::Log::Error(what + e.what() + "}");
  }
}

}  // namespace

// Remembers a granted permission so that later calls need not ask Android again. It is lowered
// only by RequestExternal.
bool GameFileUtilAndroid::mCanWriteStorage = false;

std::string GameFileUtilAndroid::GetAndroidExternalStoragePath() {
  // The permission is asked for at each call until it is granted, so even a simple path query can
  // start a request. The second check answers "" when it is still missing.
  if (!mCanWriteStorage) RequestExternal();
  if (!mCanWriteStorage) return "";
  try {
    auto dir = AndroidJavaClass("android.os.Environment").CallStatic<AndroidJavaObject>("getExternalStorageDirectory");
    std::string path = dir.Call<std::string>("getAbsolutePath");
    FoundationLogger::Log("ExternalStoragePath is " + path);
    return path;
  } catch (const std::exception& e) {
    FoundationLogger::Log(e.what());
    return "";
  }
}

std::string GameFileUtilAndroid::GetWritePath(const std::string& filepath) {
  if (GetAndroidExternalStoragePath().empty()) return "";
  // The two parts are joined without a separator: the root "/storage/x" and "/save/a.txt" give
  // "/storage/x/save/a.txt". An argument without its leading "/" would run into the last folder's
  // name.
  return GetAndroidExternalStoragePath() + filepath;
}

void GameFileUtilAndroid::RequestExternal() {
  using engine::android::Permission;
  FoundationLogger::Log("RequestExternal start");
  // Lowered first, so the flag ends true only if the check after the request finds the permission.
  // If the user's consent comes later than that check, the flag stays false and the next query of
  // the root asks again.
  mCanWriteStorage = false;
  if (!Permission::HasUserAuthorizedPermission(engine::android::kWriteExternalStorage))
    Permission::RequestUserPermission(engine::android::kWriteExternalStorage);
  FoundationLogger::Log("RequestExternal request perssion ");
  if (Permission::HasUserAuthorizedPermission(engine::android::kWriteExternalStorage)) mCanWriteStorage = true;
  FoundationLogger::Log(std::string("RequestExternal request ") + (mCanWriteStorage ? "True" : "False") + " ");
}

bool GameFileUtilAndroid::FileExist(const std::string& filepath) {
  std::string unused;
  return FileExist(filepath, unused);
}

bool GameFileUtilAndroid::FileExist(const std::string& filepath, std::string& outFullPath) {
  if (filepath.empty()) return false;
  const std::string full = GetWritePath(filepath);
  if (full.empty() || !fs::is_regular_file(full)) return false;
  outFullPath = full;
  return true;
}

// Gives the path without looking whether a file is there; FileExist does that.
std::string GameFileUtilAndroid::FilePath(const std::string& filepath) {
  return filepath.empty() ? "" : GetWritePath(filepath);
}

namespace {

// The file below the root replaced whole by the bytes; false, logged, on a failure.
bool SaveBytes(const char* data, size_t size, const std::string& path) {
  const std::string full = GameFileUtilAndroid::GetWritePath(path);
  // This also covers the missing permission: `full` is then empty, has no '/', and the save ends
  // with a warning and false.
  if (!GameFileUtilAndroid::CreateFolderByFile(full)) return false;
  try {
    engine::File::WriteAllBytes(full, std::span(reinterpret_cast<const uint8_t*>(data), size));
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("GameFileUtilAndroid.Save: ") + e.what());
    return false;
  }
}

}  // namespace

bool GameFileUtilAndroid::Save(const KXW::MemoryStream* m, const std::string& path) {
  if (!m) return false;
  const auto& bytes = m->ToArray();
  // A position beyond the end is cut back to the size, so the subtraction below cannot wrap
  // around. With 10 bytes, position 4 saves the last 6 and position 12 saves an empty file.
  const size_t from = std::min(m->Position(), bytes.size());
  return SaveBytes(reinterpret_cast<const char*>(bytes.data()) + from, bytes.size() - from, path);
}

bool GameFileUtilAndroid::Save(const std::vector<char>* buffer, const std::string& path) {
  if (!buffer) return false;
  return SaveBytes(buffer->data(), buffer->size(), path);
}

bool GameFileUtilAndroid::CreateFolderByFile(const std::string& filepath) {
  // Only the part before the last '/' is made into folders: "/a/b/c.txt" creates "/a/b". For
  // "/c.txt" that part is empty, so there is nothing to create and the answer is true.
  const size_t slash = filepath.rfind('/');
  if (slash == std::string::npos) {
    engine::Log::Warning("CreateFolderByFile: no '/' found in the path " + filepath);
    return false;
  }
  try {
    const std::string dir = filepath.substr(0, slash);
    if (!dir.empty() && !fs::is_directory(dir)) fs::create_directories(dir);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("CreateFolderByFile: ") + e.what());
    return false;
  }
}

bool GameFileUtilAndroid::FileRemove(const std::string& path) {
  const std::string full = GetWritePath(path);
  try {
    // A folder or a missing file is answered false without a log line; only an error of the file
    // system is logged.
    if (full.empty() || !fs::is_regular_file(full)) return false;
    fs::remove(full);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("FileRemove: ") + e.what());
    return false;
  }
}

bool GameFileUtilAndroid::Rename(const std::string& from, const std::string& to) {
  try {
    if (!fs::is_regular_file(from)) return false;
    // An existing target is removed first. A target folder that is not empty cannot be removed
    // this way; that error is logged, and the source stays in place.
    if (fs::exists(to)) fs::remove(to);
    fs::rename(from, to);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Rename: ") + e.what());
    return false;
  }
}

std::vector<std::string> GameFileUtilAndroid::GetFileName(const std::string& dirPath) {
  std::error_code ec;
  // The error code form does not throw, so a missing folder gives an empty list here, unlike
  // GetDirs.
  if (!fs::is_directory(dirPath, ec)) return {};
  return Entries(dirPath, false);
}

std::vector<std::string> GameFileUtilAndroid::GetDirs(const std::string& dirPath) {
  std::vector<std::string> out;
  for (const std::string& dir : Entries(dirPath, true)) {
    // Each folder is listed before those below it: with a/b and c under the root the order is a,
    // a/b, c, or c first if the file system lists it so.
    out.push_back(dir);
    for (auto& below : GetDirs(dir)) out.push_back(std::move(below));
  }
  return out;
}

std::vector<std::string> GameFileUtilAndroid::GetAllFileName(const std::string& rootPath) {
  std::vector<std::string> dirs{rootPath};
  // The root itself comes first in the list, then the folders below it. A missing root throws
  // here, before GetFileName could answer it with an empty list.
  for (auto& d : GetDirs(rootPath)) dirs.push_back(std::move(d));
  std::vector<std::string> files;
  for (const auto& d : dirs)
    for (auto& f : GetFileName(d)) files.push_back(std::move(f));
  return files;
}

void GameFileUtilAndroid::WriteFile(const std::string& fileName, const std::string& info) {
  if (fileName.empty()) return;
  if (!fs::exists(fileName)) {
    FoundationLogger::Log("File  exist is fileName = " + fileName);
    // The result is not checked; if the folder could not be made, the write below is what fails.
    CreateFolderByFile(fileName);
  }
  // Replaced whole through a new file beside it, so a full disk keeps the old
  // identifier. Failing to make or place the new file is failing to open it:
  // the caller's; a failure while writing is logged.
  try {
    engine::File::WriteAllText(fileName, info + "\n");
    FoundationLogger::Log("WriteFile " + fileName);
  } catch (const engine::FileOpenError& e) {
    // This handler has to stand before the general one, which only logs and would let the caller
    // go on as if the file had been written.
    throw engine::Error(std::string("Could not open the file: ") + e.what());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("FileUtil.WriteFile: {{") + e.what() + "}");
  }
}

void GameFileUtilAndroid::AppendFile(const std::string& fileName, const std::string& info) {
  const std::string full = GetWritePath(fileName);
  if (full.empty() || !fs::exists(full)) {
    // Without the permission `full` is empty and WriteFile returns at once, so nothing is written.
    // For a new file WriteFile ends the text with the same line break as the append below.
    WriteFile(full, info);
    return;
  }
  std::ofstream out = Open(full, std::ios::app);
  Write(out, "FileUtil.AppendFile: {", [&](std::ofstream& o) {
    o << info << '\n';
    // Flushed inside the guarded call, so that an error in the buffered bytes is raised and logged
    // here; the stream's destructor would swallow it.
    o.flush();
  });
}

std::string GameFileUtilAndroid::ReadFile(const std::string& fileName) {
  try {
    if (fileName.empty() || !fs::is_regular_file(fileName)) return "";
    std::ifstream in(fileName, std::ios::binary);
    // Caught just below, so a file that cannot be opened is logged and read as "", the same answer
    // as for a missing or an empty file.
    if (!in) throw engine::Error("Could not open the file " + fileName);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The three bytes are the UTF-8 byte-order mark; left in, they would become part of the text's
    // first word.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("FileUtil.ReadFile {") + e.what() + "}");
    return "";
  }
}

void GameFileUtilAndroid::SeparateFileDirAndName(const std::string& fullFileName, std::string* fileDir,
                                                 std::string* fileName) {
  const size_t slash = fullFileName.rfind('/');
  // The folder keeps its '/', so the two outputs joined give the input again: "/a/b.txt" becomes
  // "/a/" and "b.txt".
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
  if (fileDir) *fileDir = fullFileName.substr(0, cut);
  if (fileName) *fileName = fullFileName.substr(cut);
}

void GameFileUtilAndroid::SeparateFileDirNameExt(const std::string& fullFileName, std::string* fileDir,
                                                 std::string* fileName, std::string* ext) {
  const size_t slash = fullFileName.rfind('/');
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
  // The last '.' counts: "/a/b.tar.gz" gives the name "b.tar" and the extension "gz". In "/a.b/c"
  // the '.' lies before the name, so the name is "c" and the extension is empty.
  size_t dot = fullFileName.rfind('.');
  // A name without a '.' after its folder has no extension.
  if (dot == std::string::npos || dot < cut) dot = fullFileName.size();
  if (fileDir) *fileDir = fullFileName.substr(0, cut);
  if (fileName) *fileName = fullFileName.substr(cut, dot - cut);
  if (ext) *ext = dot < fullFileName.size() ? fullFileName.substr(dot + 1) : "";
}

std::string GameFileUtilAndroid::GetParentDir(const std::string& fileName) {
  // Works on a copy with '/' throughout, so the result has no '\\' even if the argument did. For
  // "/a/b/" the search starts at 'b' and finds the '/' before it, giving "/a"; for "/a" it finds
  // none and gives "".
  std::string path = fileName;
  std::replace(path.begin(), path.end(), '\\', '/');
  // Neither the first nor the last character is taken: a trailing '/' is ignored.
  for (size_t i = path.size() >= 2 ? path.size() - 2 : 0; i >= 1 && i < path.size(); --i)
    if (path[i] == '/') return path.substr(0, i);
  // No '/' between the first and the last character: no parent.
  return "";
}

}  // namespace KX
