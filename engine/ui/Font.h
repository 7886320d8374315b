#pragma once
// Fonts for text metrics, read with FreeType. Glyphs are requested for a text
// at a size and style first; only requested characters answer their metrics,
// in whole pixels. The built-in font key "Arial.ttf" is served by DejaVu Sans
// from the system's fonts, so metrics are the same on every machine that has
// that package.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/runtime/Errors.h"
#include "engine/scene/Object.h"

namespace engine {

enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class FontError : public Error {
 public:
  using Error::Error;
};

struct CharacterInfo {
  char32_t index = 0;
  int size = 0;
  FontStyle style = FontStyle::Normal;
  int advance = 0;  // pixels to the next character
};

class Font : public Object {
 public:
  static constexpr const char* kBuiltinName = "Arial.ttf";
  // The folder of the system fonts behind the built-in key.
  static constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";

  // One shared instance per built-in name; null for a name that is not built in.
  static std::shared_ptr<Font> GetBuiltin(std::string_view name = kBuiltinName);
  // Every style from the one face file. Throws FontError when it cannot be read.
  static std::shared_ptr<Font> FromFile(const std::string& path);

  ~Font() override;

  // Prepares the characters of the UTF-8 text (sizes below 1 prepare nothing).
  void RequestCharactersInTexture(std::string_view text, int size, FontStyle style = FontStyle::Normal);
  // The metrics of a requested character; nothing for one not requested.
  std::optional<CharacterInfo> GetCharacterInfo(char32_t ch, int size, FontStyle style = FontStyle::Normal) const;
  bool HasCharacter(char32_t ch) const;
  // The distance between two baselines at the size, in whole pixels (0 for sizes below 1).
  int LineHeight(int size, FontStyle style = FontStyle::Normal);
  // The height above the baseline at the size, in whole pixels.
  int Ascent(int size, FontStyle style = FontStyle::Normal);

 private:
  struct Face;
  Font(std::string name, std::map<FontStyle, std::string> files);
  Face& FaceFor(FontStyle style);

  std::map<FontStyle, std::string> files_;
  std::map<std::string, std::unique_ptr<Face>> faces_;  // by file
  std::map<std::tuple<char32_t, int, FontStyle>, CharacterInfo> glyphs_;
};

}  // namespace engine
