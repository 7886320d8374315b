/*
 * Keeps the files pushed by the tools in one folder and turns them into bytes, text, textures,
 * sprites and bundles. The loaders build on each other: a sprite needs a texture, which needs the
 * bytes that ReadData delivers. The innermost step that fails reports the error and returns null
 * or nothing, and its callers pass that on in silence, so one failure gives one error text. A file
 * that is simply not there is no error, which lets the caller ask the tool for it.
 */
#include "devtools/assets_replace/AssetsLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "devtools/assets_replace/ARShell.h"
#include "devtools/assets_replace/AssetsReplace.h"
#include "engine/assets/AssetBundle.h"

namespace KXW::AssetsReplace {

namespace fs = std::filesystem;

namespace {

// Gives for example "WriteText path = [x] Exception: write failed". The bracket holds the full
// path from the read and write functions, but the bare name from the loaders.
std::string Failure(const char* what, const std::string& path, const std::string& message) {
  std::string s = what;
  s += " path = [";
  s += path;
  s += "] Exception: ";
  s += message;
  return s;
}

std::string InCache(const std::string& name) {
  std::string path = AssetsLoader::CacheDir();
  path += "/";
  path += name;
  return path;
}

}  // namespace

// Creating the folder on every call means that no separate setup is needed, also after ClearCache
// has removed it. create_directories accepts an existing folder and throws when it cannot make
// one.
std::string AssetsLoader::CacheDir() {
  std::string dir = AssetsReplace::ROOT_DIR();
  dir += DataCacheDir;
  fs::create_directories(dir);
  return dir;
}

// Both separators are refused on every platform. "." and ".." name folders, and a zero byte would
// cut the path short at the system call.
bool AssetsLoader::IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
         name.find_first_of("/\\") == std::string::npos;
}

// "ui/icon.png" gives "icon.png", "ui/" gives an empty name and ".." stays "..", so the result
// still has to pass IsPlainFileName before it is used for a path.
std::string AssetsLoader::FileNamePart(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool AssetsLoader::WriteData(const std::string& path, std::span<const uint8_t> bytes, size_t offset, size_t count) {
  try {
    // The first test keeps the subtraction from wrapping, and subtracting instead of adding keeps
    // a huge count from overflowing. With 27 bytes, offset 17 and count 10 just fit.
    if (offset > bytes.size() || count > bytes.size() - offset) throw std::out_of_range("offset and count outside the data");
    // Opened for update at its start, so an existing longer file keeps its tail.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for reading and writing fails when the file does not exist; opening for writing only
    // creates it.
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    if (!out) throw std::runtime_error("cannot open the file for writing");
    out.write(reinterpret_cast<const char*>(bytes.data() + offset), static_cast<std::streamsize>(count));
    out.close();
    // Closing flushes the buffer, so an error such as a full disk may show only now.
    if (out.fail()) throw std::runtime_error("write failed");
    return true;
  } catch (const std::exception& e) {
    ARShell::Error(Failure("WriteData", path, e.what()));
    return false;
  }
}

std::optional<Bytes> AssetsLoader::ReadData(const std::string& path) {
  try {
    std::error_code ec;
    // The error_code form does not throw. A missing file or a folder ends here without an error
    // text.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the file");
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("read failed");
    return bytes;
  } catch (const std::exception& e) {
    ARShell::Error(Failure("ReadData", path, e.what()));
    return std::nullopt;
  }
}

std::optional<Bytes> AssetsLoader::LoadDataFromFile(const std::string& name) { return ReadData(InCache(name)); }

void AssetsLoader::WriteText(const std::string& path, const std::string& text) {
  try {
    // Unlike WriteData this empties the file first, so a shorter text leaves no old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBF" << text;
    out.close();
    if (out.fail()) throw std::runtime_error("write failed");
  } catch (const std::exception& e) {
    ARShell::Error(Failure("WriteText", path, e.what()));
  }
}

// A missing file, an unreadable one and an empty one all give "", so callers cannot tell them
// apart.
std::string AssetsLoader::ReadText(const std::string& path) {
  try {
    auto bytes = ReadData(path);
    if (!bytes) return "";
    std::string text(bytes->begin(), bytes->end());
    // Takes off the UTF-8 mark that WriteText puts in front; a text without it is kept whole.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
  } catch (const std::exception& e) {
    ARShell::Error(Failure("ReadText", path, e.what()));
    return "";
  }
}

std::string AssetsLoader::LoadTextFromFile(const std::string& name) {
  try {
    return ReadText(InCache(name));
  } catch (const std::exception& e) {
    ARShell::Error(Failure("LoadTextFromFile", name, e.what()));
    return "";
  }
}

std::shared_ptr<engine::Texture2D> AssetsLoader::LoadTextureFromFile(const std::string& name) {
  try {
    auto bytes = LoadDataFromFile(name);
    if (!bytes) return nullptr;
    // The 2 by 2 size is only a start value: after decoding, the texture has the size of the
    // image.
    auto texture = std::make_shared<engine::Texture2D>(name, 2, 2);
    if (!texture->LoadImage(*bytes)) throw std::runtime_error("not a PNG or JPEG image that decodes");
    return texture;
  } catch (const std::exception& e) {
    ARShell::Error(Failure("LoadTextureFromFile", name, e.what()));
    return nullptr;
  }
}

std::shared_ptr<engine::Sprite> AssetsLoader::LoadSpriteFromFile(const std::string& name) {
  try {
    auto texture = LoadTextureFromFile(name);
    // LoadTextureFromFile has already reported any error, so nothing is added here.
    if (!texture) return nullptr;
    return engine::Sprite::FromTexture(texture);
  } catch (const std::exception& e) {
    ARShell::Error(Failure("LoadSpriteFromFile", name, e.what()));
    return nullptr;
  }
}

std::shared_ptr<engine::AssetBundle> AssetsLoader::LoadBundle(const std::string& name) {
  try {
    const std::string path = InCache(name);
    std::string s = "LoadBundle: ";
    s += path;
    ARShell::Log(s);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return nullptr;
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    s = "ab == null ? ";
    s += bundle ? "false" : "true";
    ARShell::Log(s);
    return bundle;
  } catch (const std::exception& e) {
    ARShell::Error(Failure("LoadBundle", name, e.what()));
    return nullptr;
  }
}

// Builds the same "$ name" form that the shell answers with a "$$" store. Nothing waits for the
// file here.
void AssetsLoader::RequestFile(const std::string& name) {
  std::string command = "$ ";
  command += name;
  ARShell::SendCommand(std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size()));
}

void AssetsLoader::ClearCache() {
  try {
    fs::remove_all(CacheDir());
  } catch (const std::exception& e) {
    std::string s = "Command ClearCache Exception: ";
    s += e.what();
    ARShell::Error(s);
  }
}

}  // namespace KXW::AssetsReplace
