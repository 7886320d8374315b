#include "net/proto/ProtoParser.h"

#include <bitset>
#include <iterator>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/log/D.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "engine/text/Utf.h"
#include "net/proto/ProtoMgr.h"

namespace Google::Protobuf {

std::string ProtoParser::ProtoFolder;

namespace {

constexpr int kEnd = -1;

// A failure inside a text that ends it at once (a number that does not read,
// a name or enum value taken twice), reported as a parse exception.
struct ParseAbort {
  std::string text;
};

ParseAbort AbortAt(int line, const std::string& what) { return ParseAbort{"line " + std::to_string(line) + ": " + what}; }

bool IsCommentChar(int c) { return c == '/' || c == '*'; }
bool IsChunkEnd(int c) { return c == ';' || c == '\n' || c == '\r' || c == '[' || c == kEnd; }

// Whether each UTF-16 unit is a letter (general categories Lu, Ll, Lt, Lm, Lo)
// or a decimal digit (Nd); a lone surrogate is neither. The C library's
// iswalnum is wider (letter numbers such as U+2160, combining marks).
class LetterOrDigitTable {
 public:
  LetterOrDigitTable() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::u16string pattern = u"[\\p{L}\\p{Nd}]";
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(),
                                           PCRE2_UCP, &error, &offset, nullptr);
    pcre2_match_data_16* match = code ? pcre2_match_data_create_from_pattern_16(code, nullptr) : nullptr;
    for (uint32_t c = 0; match && c < mBits.size(); ++c) {
      const char16_t unit = static_cast<char16_t>(c);
      if (engine::text::IsSurrogate(unit)) continue;
      mBits[c] = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(&unit), 1, 0, PCRE2_ANCHORED, match, nullptr) > 0;
    }
    pcre2_match_data_free_16(match);
    pcre2_code_free_16(code);
  }
  bool operator[](int c) const { return mBits[static_cast<size_t>(c)]; }

 private:
  std::bitset<0x10000> mBits;
};

bool IsLetterOrDigit(int c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  static const LetterOrDigitTable table;
  return c < 0x10000 && table[c];
}

bool IsWordChar(int c) { return c >= 0 && (IsLetterOrDigit(c) || c == '.' || c == '_'); }
bool IsSpace(int c) { return c >= 0 && engine::text::IsWhiteSpace(static_cast<char32_t>(c)); }

// How a character stands in a message; the end of the text shows as U+FFFF.
std::string Display(int c) { return engine::text::ToUtf8(c == kEnd ? char32_t{0xFFFF} : static_cast<char32_t>(c)); }

// The text as UTF-16 units with one unit of look-ahead.
class Reader {
 public:
  explicit Reader(std::u16string text) : mText(std::move(text)) {}

  int Peek() const { return mPos < mText.size() ? mText[mPos] : kEnd; }
  // The line of the next character, from 1 ("\n", "\r" or "\r\n" end a line).
  int Line() {
    for (; mCounted < mPos && mCounted < mText.size(); ++mCounted) {
      const char16_t c = mText[mCounted];
      if (c == '\n' || (c == '\r' && (mCounted + 1 >= mText.size() || mText[mCounted + 1] != '\n'))) ++mLine;
    }
    return mLine;
  }
  int Read() { return mPos < mText.size() ? mText[mPos++] : kEnd; }
  bool AtEnd() const { return mPos >= mText.size(); }

  void Trim() {
    while (!AtEnd() && (IsSpace(Peek()) || Peek() == ';')) ++mPos;
  }

  std::string Word() {
    Trim();
    size_t start = mPos;
    while (IsWordChar(Peek())) ++mPos;
    return Slice(start, mPos);
  }

  std::string Chunk() {
    Trim();
    size_t start = mPos;
    while (!IsChunkEnd(Peek())) ++mPos;
    return Slice(start, mPos);
  }

  bool SkipTo(char16_t c) {
    while (!AtEnd())
      if (mText[mPos++] == c) return true;
    return false;
  }

  // The rest of the line with its break ("\n", "\r" or "\r\n").
  void SkipLine() {
    while (!AtEnd()) {
      char16_t c = mText[mPos++];
      if (c == '\n') return;
      if (c == '\r') {
        if (Peek() == '\n') ++mPos;
        return;
      }
    }
  }

  // The text between "<" and ">", nested brackets dropped.
  std::string BracketChunk() {
    Trim();
    if (Peek() != '<') {
      D::Warning("[.proto解析]括号读取异常，'{0}' 之前有异常字符", "<");
      return {};
    }
    if (Read() != '<') {
      D::Warning("[.proto解析]括号读取异常，没有读到 '{0}'", "<");
      return {};
    }
    std::u16string kept;
    int depth = 1;
    while (!AtEnd()) {
      char16_t c = mText[mPos++];
      if (c == '<') {
        ++depth;
      } else if (c == '>') {
        if (--depth == 0) return engine::text::ToUtf8(kept);
      } else {
        kept.push_back(c);
      }
    }
    D::Warning("[.proto解析]括号读取异常，左右括号数量不匹配，BrecketPair = {0}", depth);
    return engine::text::ToUtf8(kept);
  }

 private:
  std::string Slice(size_t a, size_t b) const {
    return engine::text::ToUtf8(std::u16string_view(mText).substr(a, b - a));
  }

  std::u16string mText;
  size_t mPos = 0;
  size_t mCounted = 0;  // line breaks before this position are in mLine
  int mLine = 1;
};

// The part of a chunk after its first "=", without surrounding white space.
std::string ValueOf(std::string_view chunk) {
  auto eq = chunk.find('=');
  if (eq == std::string_view::npos) return {};
  return std::string(engine::text::Trim(chunk.substr(eq + 1)));
}

bool BadNumberChunk(const std::string& chunk) { return chunk.empty() || IsCommentChar(chunk[0]); }

// Fields waiting for their tag, grouped by type word in order of first use.
class BuildList {
 public:
  void Add(const std::string& typeWord, ProtoField* field) {
    auto [it, added] = mIndex.emplace(typeWord, mGroups.size());
    if (added) mGroups.push_back({typeWord, {}});
    mGroups[it->second].second.push_back(field);
  }
  std::vector<std::pair<std::string, std::vector<ProtoField*>>>& Groups() { return mGroups; }
  // Keeps the groups from `group` on, without the first `field` fields of it.
  void DropBefore(size_t group, size_t field) {
    mGroups.erase(mGroups.begin(), mGroups.begin() + static_cast<std::ptrdiff_t>(group));
    if (!mGroups.empty()) {
      auto& first = mGroups.front().second;
      first.erase(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(field));
      if (first.empty()) mGroups.erase(mGroups.begin());
    }
    mIndex.clear();
    for (size_t i = 0; i < mGroups.size(); ++i) mIndex.emplace(mGroups[i].first, i);
  }
  void Clear() {
    mGroups.clear();
    mIndex.clear();
  }
  // The size of each group, to go back to with Restore.
  std::vector<size_t> Mark() const {
    std::vector<size_t> sizes;
    for (const auto& g : mGroups) sizes.push_back(g.second.size());
    return sizes;
  }
  void Restore(const std::vector<size_t>& mark) {
    for (size_t i = mark.size(); i < mGroups.size(); ++i) mIndex.erase(mGroups[i].first);
    mGroups.resize(mark.size());
    for (size_t i = 0; i < mark.size(); ++i) mGroups[i].second.resize(mark[i]);
  }
  size_t FieldCount() const {
    size_t n = 0;
    for (const auto& g : mGroups) n += g.second.size();
    return n;
  }

 private:
  std::vector<std::pair<std::string, std::vector<ProtoField*>>> mGroups;
  std::unordered_map<std::string, size_t> mIndex;
};

struct ParserState {
  std::string syntax;
  std::string package;
  std::set<std::string> loaded;
  BuildList buildList;
  // Every descriptor ever made; the name table points into it.
  std::vector<std::unique_ptr<ProtoStructBase>> arena;
  ProtoParser::TextLoader loader;
};

ParserState& State() {
  static ParserState s;
  return s;
}

ProtoNameTable& Registry() { return ProtoMgr::MessageMap(); }

template <class T>
T* Make(std::string name) {
  auto d = std::make_unique<T>(std::move(name));
  T* raw = d.get();
  State().arena.push_back(std::move(d));
  return raw;
}

class TextParser {
 public:
  explicit TextParser(Reader& r) : r(r) {}

  bool TopLevel() {
    while (!r.AtEnd()) {
      if (IsCommentChar(r.Peek())) {
        r.SkipLine();
        continue;
      }
      std::string w = r.Word();
      if (w.empty()) {
        int next = r.Peek();
        if (IsCommentChar(next) || next == kEnd) continue;
        // A character that can begin no statement: the text is not what it
        // claims to be, so it fails instead of being cut short in silence.
        D::Assert(false, "[.proto解析]Top level 未知格式， next = {0}", Display(next));
        return false;
      }
      if (!Statement(w)) {
        D::Warning("[.proto解析]语法错误，w = {0}", w);
        return false;
      }
    }
    return true;
  }

 private:
  bool Statement(const std::string& w) {
    auto& s = State();
    if (w == "syntax") {
      s.syntax = std::string(engine::text::Trim(ValueOf(r.Chunk()), "\""));
      D::Assert(s.syntax == "proto3", "[.proto解析]目前只支持 proto3 格式, p = {0}", s.syntax);
      return true;
    }
    if (w == "package") {
      s.package = std::string(engine::text::Trim(r.Chunk()));
      return true;
    }
    if (w == "import") {
      r.Chunk();
      return true;
    }
    if (w == "option") {
      r.SkipLine();
      return true;
    }
    if (w == "message") return Message();
    if (w == "enum") return Enum(nullptr);
    if (w == "service") {
      D::Error("[.proto解析] service 类型字段尚未支持.");
      return false;
    }
    D::Warning("[.proto解析]语法错误，无法识别的 TopLevel 关键字, w = {0}, next = {1}", w, Display(r.Peek()));
    return false;
  }

  // A member position holding a character that can begin no word: report it
  // and step over it, so the same character is never read again.
  void StrayInBody(const char* what) {
    int next = r.Peek();
    if (next == '}' || IsCommentChar(next) || next == kEnd) return;
    D::Assert(false, std::string("[.proto解析]") + what + "未知格式， next = {0}", Display(next));
    r.Read();
  }

  bool Message() {
    std::string name = r.Word();
    if (name.empty()) return false;
    if (!r.SkipTo('{')) {
      D::Warning("[.proto解析]语法错误, 丢失 ‘{’，message = " + name);
      return false;
    }
    ProtoMessage* msg = Make<ProtoMessage>(name);
    for (;;) {
      int c = r.Peek();
      if (c == '}') {
        r.Read();
        if (!Registry().Register(msg)) {
          D::Assert(false, "[.proto解析]消息重复定义, msg = {0}", name);
          throw AbortAt(r.Line(), "message " + name + " is defined twice");
        }
        return true;
      }
      bool ok = true;
      if (c == kEnd) {
        ok = false;
      } else if (IsCommentChar(c)) {
        r.SkipLine();
        continue;
      } else {
        std::string w = r.Word();
        if (w.empty()) {
          StrayInBody("ParseMessage");
          continue;
        }
        if (w == "extensions" || w == "message" || w == "oneof" || w == "extend" || w == "reserved" ||
            w == "option") {
          D::Warning("[.proto解析]语法错误，尚未支持的message内嵌关键字 w = {0}", w);
          ok = false;
        } else if (w == "enum") {
          ok = Enum(msg);
        } else if (w == "map") {
          ok = MapField(msg);
        } else {
          ok = Field(msg, w);
        }
      }
      if (!ok) {
        D::Warning("[.proto解析]语法错误，msg = {0}", name);
        return false;
      }
    }
  }

  // Name, number and options of a field whose type is known. What follows on
  // the line is read as further members: a second field there is a field.
  bool FieldTail(ProtoField& f) {
    f.Name = r.Word();
    if (f.Name.empty()) return false;
    const int line = r.Line();
    std::string chunk = r.Chunk();
    if (BadNumberChunk(chunk)) return false;
    std::string value = ValueOf(chunk);
    if (!engine::text::TryParseInt32(value, f.ID))
      throw AbortAt(line, "field " + f.Name + ": '" + value + "' is not a field number");
    if (r.Peek() == '[' && !r.SkipTo(']'))
      throw AbortAt(line, "field " + f.Name + ": its options have no closing ']'");
    return true;
  }

  bool Field(ProtoMessage* msg, const std::string& first) {
    LabelType label = LabelType::LT_Single;
    std::string typeWord = first;
    if (first == "optional" || first == "required" || first == "repeated") {
      label = first == "optional"   ? LabelType::LT_Optional
              : first == "required" ? LabelType::LT_Required
                                    : LabelType::LT_Repeated;
      typeWord = r.Word();
      if (typeWord.empty()) return false;
    }
    ProtoField probe;
    if (!FieldTail(probe)) return false;
    ProtoField* f = msg->NewField();
    f->Name = std::move(probe.Name);
    f->ID = probe.ID;
    f->LabelType = label;
    ProtoDescriptor::TryParseFieldType(typeWord, f->FieldType);
    State().buildList.Add(typeWord, f);
    if (msg->IsPosition) {
      f->Name = engine::text::ToLowerAscii(f->Name);
      f->FieldType = FieldType::FT_Int32ToF;
    }
    return true;
  }

  bool MapField(ProtoMessage* msg) {
    std::string inner = r.BracketChunk();
    if (BadNumberChunk(inner)) return false;
    auto parts = engine::text::Split(inner, ',');
    if (parts.size() < 2) return false;
    std::string keyWord(engine::text::Trim(parts[0]));
    std::string valueWord(engine::text::Trim(parts[1]));
    std::string entryName = ProtoDescriptor::GetMapMessageName(keyWord, valueWord);

    ProtoStructBase* entry = Registry().Find(entryName);
    if (!entry) {
      ProtoMessage* e = Make<ProtoMessage>(entryName);
      Registry().Register(e);
      const std::pair<const char*, const std::string*> kv[] = {{"key", &keyWord}, {"value", &valueWord}};
      for (int i = 0; i < 2; ++i) {
        ProtoField* f = e->NewField();
        f->Name = kv[i].first;
        f->ID = i + 1;
        ProtoDescriptor::TryParseFieldType(*kv[i].second, f->FieldType);
        State().buildList.Add(*kv[i].second, f);
      }
      entry = e;
    }

    ProtoField probe;
    if (!FieldTail(probe)) return false;
    ProtoField* f = msg->NewField();
    f->Name = std::move(probe.Name);
    f->ID = probe.ID;
    f->LabelType = LabelType::LT_Map;
    f->FieldType = FieldType::FT_Unknown;
    // Held here because the entry's name may contain dots, which the type-word
    // lookup would strip.
    f->MapEntry = entry->AsMessage();
    State().buildList.Add(entryName, f);
    return true;
  }

  bool Enum(ProtoMessage* owner) {
    std::string name = r.Word();
    if (name.empty()) return false;
    if (!r.SkipTo('{')) {
      D::Warning("[.proto解析]语法错误, 丢失 ‘{’，enum = " + name);
      return false;
    }
    std::string fullName = owner ? owner->Name + "_" + name : name;
    ProtoEnum* e = Make<ProtoEnum>(fullName);
    while (r.Peek() != '}') {
      int c = r.Peek();
      if (c == kEnd) {
        D::Warning("[.proto解析]语法错误，enum = {0}", fullName);
        return false;
      }
      if (IsCommentChar(c)) {
        r.SkipLine();
        continue;
      }
      std::string element = r.Word();
      if (element.empty()) {
        StrayInBody("ParseEnum");
        continue;
      }
      const int line = r.Line();
      std::string chunk = r.Chunk();
      if (chunk.empty()) return false;
      std::string value = ValueOf(chunk);
      uint32_t v;
      if (!engine::text::TryParseUInt32(value, v))
        throw AbortAt(line, "enum " + fullName + "." + element + ": '" + value + "' is not an enum value");
      if (!e->EnumElementMap.emplace(v, element).second)
        throw AbortAt(line, "enum " + fullName + ": value " + value + " is used twice");
    }
    r.Read();
    if (owner) owner->InnerEnum.emplace(fullName, e);
    if (!Registry().Register(e)) {
      D::Assert(false, "[.proto解析]enum重复定义, enum = {0}", fullName);
      throw AbortAt(r.Line(), "enum " + fullName + " is defined twice");
    }
    return true;
  }

  Reader& r;
};

// The descriptor a user type word names for a field of message m.
ProtoStructBase* ResolveUserType(std::string_view word, const ProtoMessage& m) {
  auto dot = word.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < word.size()) word = word.substr(dot + 1);
  if (ProtoStructBase* inner = Registry().Find(m.Name + "_" + std::string(word))) return inner;
  return Registry().Find(word);
}

}  // namespace

void ProtoParser::SetTextLoader(TextLoader loader) { State().loader = std::move(loader); }

bool ProtoParser::ParseFromFile(const std::string& name) {
  auto& s = State();
  if (!s.loaded.insert(name).second) return true;
  const std::string path = ProtoFolder + name;
  std::string text;
  try {
    std::optional<std::string> loaded = s.loader ? s.loader(path) : std::nullopt;
    if (!loaded) throw std::runtime_error("the text does not load");
    text = std::move(*loaded);
  } catch (const std::exception& e) {
    D::Warning("[.proto解析]解析异常, file = {0}\nexception = {1}", path, e.what());
    s.loaded.erase(name);  // it registered nothing: a later initialisation reads it again
    return false;
  }
  if (ParseText(text)) return true;
  s.loaded.erase(name);
  return false;
}

bool ProtoParser::ParseFromFile(std::istream& stream) {
  std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return ParseText(bytes);
}

bool ProtoParser::ParseText(std::string_view utf8) {
  auto& s = State();
  s.syntax.clear();
  s.package.clear();
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  // A refused text registers nothing: what it made before the refusal would
  // stand half-built, and its queued fields would stop the tag build.
  const size_t names = Registry().size();
  const size_t made = s.arena.size();
  const std::vector<size_t> queued = s.buildList.Mark();
  try {
    Reader reader(engine::text::ToUtf16(utf8));
    if (TextParser(reader).TopLevel()) return true;
  } catch (const ParseAbort& e) {
    D::Warning("[.proto解析]解析异常, nexception = {0}", e.text);
  } catch (const std::exception& e) {
    D::Warning("[.proto解析]解析异常, nexception = {0}", e.what());
  }
  s.buildList.Restore(queued);
  Registry().Truncate(names);
  s.arena.resize(made);
  return false;
}

bool ProtoParser::BuildTag() {
  auto& list = State().buildList;
  auto& groups = list.Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string& word = groups[g].first;
    auto& fields = groups[g].second;
    for (size_t i = 0; i < fields.size(); ++i) {
      ProtoField& f = *fields[i];
      ProtoMessage& owner = *f.BindMsg;
      if (f.FieldType == FieldType::FT_Unknown) {
        ProtoStructBase* ud = f.MapEntry ? f.MapEntry : ResolveUserType(word, owner);
        if (!ud) {
          D::Assert(false, "字段 FieldType 类型没有定义, type = {0}, msg = {1}", word, owner.Name);
          ProtoBuildError error("type " + word + " of " + owner.Name + "." + f.Name + " is not defined");
          // The field waits for a later build that has its type.
          list.DropBefore(g, i);
          throw error;
        }
        f.UserDefined = ud;
        f.FieldType = ud->IsMessage() ? FieldType::FT_Message : FieldType::FT_Enum;
      }
      uint32_t wire = f.LabelType == LabelType::LT_Repeated ? WT_LengthDelimited : ProtoDescriptor::GetWireType(f.FieldType);
      uint32_t tag = static_cast<uint32_t>(f.ID) * 8u + wire;
      if (!owner.FieldMap.Add(tag, &f)) {
        D::Assert(false, "[.proto解析]消息{0}字段id重复，id = {1}, tag = {2}", owner.Name, f.ID, tag);
        ProtoBuildError error("tag " + std::to_string(tag) + " of " + owner.Name + "." + f.Name + " is taken");
        // A taken tag stays taken: the field is dropped with its report.
        list.DropBefore(g, i + 1);
        throw error;
      }
      f.Tag = tag;
      f.Shape = ProtoDescriptor::ShapeOf(f.LabelType, f.FieldType);
      f.Index = static_cast<int32_t>(owner.FieldMap.size()) - 1;
      f.KeyIndex = ProtoDescriptor::KeyIndex(f.Name);
    }
  }
  list.Clear();
  return true;
}

size_t ProtoParser::PendingFieldCount() { return State().buildList.FieldCount(); }

void ProtoParser::ResetForTests() {
  auto& s = State();
  s.syntax.clear();
  s.package.clear();
  s.loaded.clear();
  s.buildList.Clear();
  s.arena.clear();
  s.loader = nullptr;
  ProtoFolder.clear();
}

}  // namespace Google::Protobuf
