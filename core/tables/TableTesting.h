#pragma once
// Test support for the text-asset readers: assets written as real files into
// a temporary folder and served as asset texts (the resource manager's part
// in the game), and the D records that the readers log. Include it from
// tests only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/D.h"
#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBOutputer.h"
#include "core/tables/TextSource.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"

namespace KXW::testing {

class AssetFolder {
 public:
  AssetFolder() {
    TextSource::Set([folder = temp_.Path()](const std::string& assetPath) -> std::optional<std::string> {
      const std::string file = folder + "/" + assetPath;
      if (!engine::File::Exists(file)) return std::nullopt;
      return engine::File::ReadAllText(file);
    });
  }
  ~AssetFolder() { TextSource::Set(nullptr); }

  void Write(const std::string& assetPath, std::string_view text) const {
    const std::filesystem::path file = std::filesystem::path(temp_.Path()) / assetPath;
    std::filesystem::create_directories(file.parent_path());
    engine::File::WriteAllText(file.string(), text);
  }
  void Remove(const std::string& assetPath) const { engine::File::Delete(temp_ / assetPath); }
  const std::string& Path() const { return temp_.Path(); }

 private:
  engine::TempFolder temp_{"kxw-assets"};
};

// D's records while it lives.
class DRecords {
 public:
  DRecords() {
    Debugger::KDBOutputer::ResetForTests();
    D::ResetForTests();
    auto& out = Debugger::KDBOutputer::GetInstance();
    out.InitOutputerDecorator();
    out.mEditorShellLocal = std::make_unique<Debugger::KDBEditorShellLocal>();
  }
  ~DRecords() { Debugger::KDBOutputer::ResetForTests(); }

  std::vector<Debugger::KDBLogNode> Take() {
    std::vector<Debugger::KDBLogNode> out;
    while (auto r = Debugger::KDBEditorShellLocal::GetMessage()) out.push_back(std::move(*r));
    return out;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& r : Take()) out.push_back(r.Message);
    return out;
  }
};

}  // namespace KXW::testing
