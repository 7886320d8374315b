/*
 * Measures text with FreeType. A request opens the face, selects the size and stores an advance
 * per character, size and style; GetCharacterInfo then answers from that store alone. Faces are
 * opened on first need and kept by file path. The current size is state of the face, so Face::Use
 * has to run before a glyph is loaded or a line metric is read.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "engine/text/Utf.h"

namespace engine {
namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw FontError("FreeType could not start");
    return l;
  }();
  return library;
}

}  // namespace

// A size object per pixel size: switching sizes re-runs a hinted font's
// size program, the most of a glyph's cost when texts of many sizes are laid
// out in turn. The advances are those of a fresh size (checked in the tests).
struct Font::Face {
  FT_Face face = nullptr;
  FT_Size own = nullptr;  // the face's first size, set anew for any size that got no object of its own
  std::map<int, FT_Size> sizes;  // freed with the face

  void Use(int pixels) {
    // The size the face was opened with has to be noted before the first activation replaces
    // face->size.
    if (!own) own = face->size;
    auto [it, added] = sizes.try_emplace(pixels, nullptr);
    if (!added) {
      FT_Activate_Size(it->second);
      return;
    }
    // On failure the entry goes, or a later Use would activate a null size; the shared size is
    // then set again at each such call.
    if (FT_New_Size(face, &it->second) != 0) {
      sizes.erase(it);
      it = sizes.end();
    }
    FT_Activate_Size(it != sizes.end() ? it->second : own);
    // Acts on the active size, so it must follow the activation. Width 0 means the same as the
    // height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  }

  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

Font::Font(std::string name, std::map<FontStyle, std::string> files)
    : Object(std::move(name)), files_(std::move(files)) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::GetBuiltin(std::string_view name) {
  if (name != kBuiltinName) return nullptr;
  static const std::shared_ptr<Font> builtin = [] {
    const std::string folder = kSystemFontFolder;
    auto f = std::shared_ptr<Font>(new Font(kBuiltinName, {{FontStyle::Normal, folder + "DejaVuSans.ttf"},
                                                           {FontStyle::Bold, folder + "DejaVuSans-Bold.ttf"},
                                                           {FontStyle::Italic, folder + "DejaVuSans-Oblique.ttf"},
                                                           {FontStyle::BoldAndItalic, folder + "DejaVuSans-BoldOblique.ttf"}}));
    f->FaceFor(FontStyle::Normal);  // fail here, not at the first measure, when the font is missing
    return f;
  }();
  return builtin;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  auto f = std::shared_ptr<Font>(new Font(name, {{FontStyle::Normal, path}}));
  f->FaceFor(FontStyle::Normal);
  return f;
}

Font::Face& Font::FaceFor(FontStyle style) {
  // A style without a file falls back to Normal, which both factories supply, so a font made by
  // FromFile shares one face among its styles.
  auto file = files_.find(style);
  if (file == files_.end()) file = files_.find(FontStyle::Normal);
  auto& slot = faces_[file->second];
  if (!slot) {
    auto face = std::make_unique<Face>();
    if (FT_New_Face(Library(), file->second.c_str(), 0, &face->face) != 0) {
      face->face = nullptr;
      // The empty slot must go, since HasCharacter dereferences the entry it finds.
      faces_.erase(file->second);
      throw FontError("cannot read the font file " + file->second);
    }
    slot = std::move(face);
  }
  return *slot;
}

void Font::RequestCharactersInTexture(std::string_view text, int size, FontStyle style) {
  if (size < 1) return;
  Face* face = nullptr;
  for (char32_t c : text::CodePoints(text)) {
    auto key = std::make_tuple(c, size, style);
    if (glyphs_.count(key)) continue;
    if (!face) {
      face = &FaceFor(style);
      face->Use(size);
    }
    CharacterInfo info{c, size, style, 0};
    // A failed load is stored too, with advance 0, and is not tried again.
    if (FT_Load_Char(face->face, c, FT_LOAD_DEFAULT) == 0) {
      // Advances are in 64ths of a pixel; adding 32 rounds to the nearest: 600 (9.375) gives 632
      // >> 6 = 9, and 608 (9.5) gives 10.
      info.advance = static_cast<int>((face->face->glyph->advance.x + 32) >> 6);
    }
    glyphs_.emplace(key, info);
  }
}

std::optional<CharacterInfo> Font::GetCharacterInfo(char32_t ch, int size, FontStyle style) const {
  auto it = glyphs_.find(std::make_tuple(ch, size, style));
  if (it == glyphs_.end()) return std::nullopt;
  return it->second;
}

int Font::LineHeight(int size, FontStyle style) {
  if (size < 1) return 0;
  Face& face = FaceFor(style);
  face.Use(size);
  return static_cast<int>((face.face->size->metrics.height + 32) >> 6);
}

int Font::Ascent(int size, FontStyle style) {
  if (size < 1) return 0;
  Face& face = FaceFor(style);
  face.Use(size);
  return static_cast<int>((face.face->size->metrics.ascender + 32) >> 6);
}

bool Font::HasCharacter(char32_t ch) const {
  // Being const, this opens no face; both factories have already opened the Normal one. Glyph
  // index 0 means the face lacks the character.
  auto it = faces_.find(files_.at(FontStyle::Normal));
  return it != faces_.end() && FT_Get_Char_Index(it->second->face, ch) != 0;
}

}  // namespace engine
