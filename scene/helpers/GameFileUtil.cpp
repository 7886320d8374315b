/*
 * Reads, writes, renames, deletes and lists files below the writable data directory, and splits
 * path strings. Reading, saving, writing, appending and removing join a relative name to a cached
 * root, while CreateFolderByFile, Rename and the listings take the path as it stands. Whatever the
 * form, a path passes Allowed before the file system is touched, and a refusal is logged. What the
 * caller then sees depends on the method: false, an empty result or a GameFileUtilError.
 */
#include "scene/helpers/GameFileUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/log/D.h"
#include "engine/io/File.h"
#include "engine/runtime/Application.h"

namespace fs = std::filesystem;

namespace KXW {

namespace {

// Filled on first use and kept, so a later change of the persistent data path reaches joined names
// only after ResetForTests. IsInsideDataDirectory does not use it and asks the application each
// time.
std::optional<std::string> gRoot;

// Works on the text of the path, so the file need not exist: "/d/a/../b" becomes "/d/b". If no
// absolute form can be made, the path is normalised as given.
fs::path Normal(const std::string& p) {
  std::error_code ec;
  fs::path a = fs::absolute(fs::path(p), ec);
  return (ec ? fs::path(p) : a).lexically_normal();
}

// Refused paths are logged and answered with the operation's own failure.
bool Allowed(const std::string& path, const char* op) {
  if (GameFileUtil::IsInsideDataDirectory(path)) return true;
  D::Warning(std::string("GameFileUtil.") + op + " refused a path outside the data folder: " + path);
  return false;
}

// Returns the entries of one folder with the folder's path in front. A folder that cannot be
// opened gives an empty list, which is why the public listings test for a folder themselves.
std::vector<std::string> Sorted(const std::string& dir, bool directories) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (directories ? e.is_directory(ec) : e.is_regular_file(ec)) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // A separator is added only where dir lacks one, so "r" and "r/" both give "r/a.txt".
  std::string sep = (!dir.empty() && dir.back() != '/' && dir.back() != '\\') ? "/" : "";
  for (auto& n : names) n = dir + sep + n;
  return names;
}

// Each folder is stored before its own subfolders, giving sub1, sub1/deep, sub2 rather than one
// level after another.
void DirsInto(const std::string& dir, std::vector<std::string>& out) {
  for (const std::string& d : Sorted(dir, true)) {
    out.push_back(d);
    DirsInto(d, out);
  }
}

void WriteReplacing(const std::string& full, std::string_view bytes) {
  engine::File::WriteAllBytes(full, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

// The trailing slash lets GetWritePath join by plain concatenation. The returned reference points
// into the cache and must not be held across ResetForTests.
const std::string& GameFileUtil::writeFileDirectory() {
  if (!gRoot) gRoot = engine::Application::PersistentDataPath() + "/";
  return *gRoot;
}

void GameFileUtil::ResetForTests() { gRoot.reset(); }

// Compares whole path components, not characters, so with root "/d/data" the path "/d/data2/x" is
// outside although its text starts the same. The root itself counts as inside.
bool GameFileUtil::IsInsideDataDirectory(const std::string& path) {
  const fs::path root = Normal(engine::Application::PersistentDataPath());
  const fs::path p = Normal(path);
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// An empty name stays empty; joining it would return the data directory itself.
std::string GameFileUtil::FilePath(const std::string& filepath) {
  return filepath.empty() ? std::string() : GetWritePath(filepath);
}

bool GameFileUtil::FileExist(const std::string& filepath) {
  std::string slot;
  return FileExist(filepath, slot);
}

bool GameFileUtil::FileExist(const std::string& filepath, std::string& outFullPath) {
  if (filepath.empty()) return false;
  const std::string full = GetWritePath(filepath);
  if (!Allowed(full, "FileExist") || !engine::File::Exists(full)) return false;
  // Written only on success, so a caller's earlier value survives a miss.
  outFullPath = full;
  return true;
}

// Takes a full path and creates the folders before its last '/': "/d/a/b.txt" creates "/d/a". A
// folder that is already there counts as success.
bool GameFileUtil::CreateFolderByFile(const std::string& filepath) {
  const size_t slash = filepath.rfind('/');
  if (slash == std::string::npos) {
    D::Warning("CreateFolderByFile failed. not find '/'. filepath:" + filepath);
    return false;
  }
  if (!Allowed(filepath, "CreateFolderByFile")) return false;
  try {
    const std::string dir = filepath.substr(0, slash);
    if (!dir.empty() && !fs::is_directory(dir)) fs::create_directories(dir);
    return true;
  } catch (const std::exception& e) {
    D::Warning(std::string(e.what()));
    return false;
  }
}

// The search skips the last character, so a trailing slash does not count: in "a/b/c/" it starts
// at index 4, finds the slash at 3 and returns "a/b".
std::string GameFileUtil::GetParentDir(const std::string& fileName) {
  std::string p = fileName;
  std::replace(p.begin(), p.end(), '\\', '/');
  // From the second-to-last character down to the second one.
  for (size_t i = p.size() >= 2 ? p.size() - 2 : 0; i >= 1 && i + 1 < p.size(); --i)
    if (p[i] == '/') return p.substr(0, i);
  throw GameFileUtilError("GetParentDir: no '/' inside " + fileName);
}

void GameFileUtil::SeparateFileDirAndName(const std::string& fullFileName, std::optional<std::string>& fileDir,
                                          std::optional<std::string>& fileName) {
  const size_t i = fullFileName.rfind('/');
  // Without a slash the folder part is empty and the whole text is the name; otherwise the folder
  // keeps its slash.
  const size_t start = i == std::string::npos ? 0 : i + 1;
  if (fileDir) *fileDir = fullFileName.substr(0, start);
  if (fileName) *fileName = fullFileName.substr(start);
}

void GameFileUtil::SeparateFileDirNameExt(const std::string& fullFileName, std::optional<std::string>& fileDir,
                                          std::optional<std::string>& fileName, std::optional<std::string>& ext) {
  const size_t i = fullFileName.rfind('/');
  const size_t start = i == std::string::npos ? 0 : i + 1;
  // The last dot decides: in "dir/name.tar.gz" start is 4 and j is 12, giving the name "name.tar"
  // and the extension "gz".
  const size_t j = fullFileName.rfind('.');
  const bool dotInName = j != std::string::npos && j >= start;
  if (fileDir) *fileDir = fullFileName.substr(0, start);
  if (fileName) {
    // The folder slot is already filled when this throws.
    if (!dotInName) throw GameFileUtilError("SeparateFileDirNameExt: no '.' in the name of " + fullFileName);
    *fileName = fullFileName.substr(start, j - start);
  }
  if (ext) *ext = j == std::string::npos ? std::string() : fullFileName.substr(j + 1);
}

bool GameFileUtil::Save(const std::vector<uint8_t>* stream, size_t position, const std::string& path) {
  if (!stream) return false;
  const std::string full = GetWritePath(path);
  if (!Allowed(full, "Save") || !CreateFolderByFile(full)) return false;
  try {
    // Clamping keeps the subtraction below from wrapping around: position 5 in a stream of 3 bytes
    // writes an empty file.
    const size_t from = std::min(position, stream->size());
    WriteReplacing(full, std::string_view(reinterpret_cast<const char*>(stream->data()) + from, stream->size() - from));
    return true;
  } catch (const std::exception& e) {
    D::Error(std::string(e.what()));
    return false;
  }
}

// The text is stored byte for byte, without the line feed that WriteFile adds.
bool GameFileUtil::Save(const std::string* text, const std::string& path) {
  if (!text) return false;
  const std::vector<uint8_t> bytes(text->begin(), text->end());
  return Save(&bytes, 0, path);
}

bool GameFileUtil::FileRemove(const std::string& path) {
  const std::string full = GetWritePath(path);
  if (!Allowed(full, "FileRemove") || !engine::File::Exists(full)) return false;
  try {
    engine::File::Delete(full);
    return true;
  } catch (const std::exception& e) {
    D::Warning(std::string(e.what()));
    return false;
  }
}

// Both arguments are full paths, not names relative to the data directory, and each must lie
// inside it.
bool GameFileUtil::Rename(const std::string& from, const std::string& to) {
  if (!Allowed(from, "Rename") || !Allowed(to, "Rename") || !engine::File::Exists(from)) return false;
  try {
    fs::rename(from, to);  // replaces a file at `to` in one step
    return true;
  } catch (const std::exception& e) {
    D::Error(std::string(e.what()));
    return false;
  }
}

void GameFileUtil::WriteFile(const std::string& fileName, const std::string& info) {
  const std::string full = GetWritePath(fileName);
  if (!Allowed(full, "WriteFile")) throw GameFileUtilError("WriteFile: the path lies outside the data folder: " + fileName);
  // The result is not needed here: if the folder could not be made, the write below fails and
  // reports it.
  if (!engine::File::Exists(full)) CreateFolderByFile(full);
  // The file is replaced through a new one beside it: failing to make that one
  // or to put it in place is what failing to open the file would be, and the
  // caller's error; running out of room while writing is only logged.
  try {
    WriteReplacing(full, info + "\n");
  } catch (const engine::FileOpenError& e) {
    throw GameFileUtilError(std::string("WriteFile: ") + e.what());
  } catch (const std::exception& e) {
    D::Error("FileUtil.WriteFile: {0} ", std::string(e.what()));
  }
}

void GameFileUtil::AppendFile(const std::string& fileName, const std::string& info) {
  const std::string full = GetWritePath(fileName);
  if (!Allowed(full, "AppendFile")) throw GameFileUtilError("AppendFile: the path lies outside the data folder: " + fileName);
  if (!engine::File::Exists(full)) {
    // WriteFile gets the short name because it joins the root itself; it also creates missing
    // folders.
    WriteFile(fileName, info);
    return;
  }
  std::ofstream out(full, std::ios::binary | std::ios::app);
  if (!out) throw GameFileUtilError("AppendFile: cannot open " + full);
  out << info << '\n';
  // Buffered text may fail only when it is flushed, so the stream is tested afterwards.
  out.flush();
  if (!out) D::Error("FileUtil.AppendFile: {0} ", std::string("the write failed"));
}

// A missing or refused file, a failed read and an empty file all give an empty string; FileExist
// tells a missing file apart.
std::string GameFileUtil::ReadFile(const std::string& fileName) {
  std::string full;
  if (!FileExist(fileName, full)) return {};
  try {
    return engine::File::ReadAllText(full);
  } catch (const std::exception& e) {
    D::Error("FileUtil.ReadFile {0}", std::string(e.what()));
    return {};
  }
}

std::vector<std::string> GameFileUtil::GetFileName(const std::string& dirPath) {
  if (!Allowed(dirPath, "GetFileName") || !fs::is_directory(dirPath)) return {};
  return Sorted(dirPath, false);
}

std::vector<std::string> GameFileUtil::GetDirs(const std::string& dirPath) {
  if (!Allowed(dirPath, "GetDirs") || !fs::is_directory(dirPath))
    throw GameFileUtilError("GetDirs: not a folder: " + dirPath);
  std::vector<std::string> out;
  DirsInto(dirPath, out);
  return out;
}

std::vector<std::string> GameFileUtil::GetAllFileName(const std::string& rootPath) {
  if (!Allowed(rootPath, "GetAllFileName") || !fs::is_directory(rootPath))
    throw GameFileUtilError("GetAllFileName: not a folder: " + rootPath);
  // The root's own files come first, then those of each folder in the order of GetDirs.
  std::vector<std::string> out = Sorted(rootPath, false);
  for (const std::string& d : GetDirs(rootPath))
    for (std::string& f : Sorted(d, false)) out.push_back(std::move(f));
  return out;
}

}  // namespace KXW
