/*
 * Turns integers and floating values into text for standard formats (a letter with an optional
 * precision) and custom digit patterns. The Append functions sort out sign and magnitude or pick
 * the type's default precision, then a shared routine parses the format. Apart from plain decimal
 * and hex integers, a finite value becomes a Number, a digit string with a decimal scale, which is
 * rounded first and written afterwards. That order matters, because rounding can carry into a new
 * digit, clear the sign or turn the value into zero. The Format functions wrap the same path and
 * return a string.
 */
#include "engine/text/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/text/TextError.h"

namespace engine::text {
namespace {

// Bounds the scratch memory and padding that a format text can ask for; ParseSpecifier throws
// above it.
constexpr int kMaxPrecision = 9999;
// Custom patterns also start from this many significant digits.
constexpr int kDoublePrecision = 15;  // digits before "G" switches to exponent form
constexpr int kFloatPrecision = 7;

// Decimal digits, inline for the usual counts (a double's shortest text has
// at most 17), on the heap for long fixed-point texts.
class DigitString {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }
  char back() const { return data_[size_ - 1]; }
  void pop_back() { --size_; }
  // Only ever shortens; a larger n leaves the digits as they are.
  void resize(std::size_t n) { size_ = std::min(n, size_); }
  void push_back(char c) {
    Reserve(size_ + 1);
    data_[size_++] = c;
  }
  void assign(const char* first, const char* last) {
    // Emptying first means Reserve has no old digits to carry over if it must grow.
    size_ = 0;
    Reserve(static_cast<std::size_t>(last - first));
    std::copy(first, last, data_);
    size_ = static_cast<std::size_t>(last - first);
  }
  void erase_front(std::size_t n) {
    std::copy(data_ + n, data_ + size_, data_);
    size_ -= n;
  }

 private:
  // Growth at least doubles the room, so repeated push_back stays cheap. The old digits are copied
  // out before heap_ is replaced, since data_ may point into the block that the assignment frees.
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t capacity = std::max(n, 2 * capacity_);
    auto heap = std::make_unique<char[]>(capacity);
    std::copy(data_, data_ + size_, heap.get());
    heap_ = std::move(heap);
    data_ = heap_.get();
    capacity_ = capacity;
  }

  char inline_[40];
  // Points at inline_ or at the block heap_ owns, so a member-wise move would leave it aimed at
  // the source object's inline array.
  char* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = sizeof inline_;
  std::unique_ptr<char[]> heap_;
};

// value = 0.d1d2d3... x 10^scale; digits hold no leading or trailing zeros,
// and zero has no digits.
struct Number {
  Number() = default;
  // Declaring the copy operations deleted also suppresses the implicit moves, which matters
  // because DigitString holds a pointer into itself. Numbers are therefore passed by reference
  // throughout.
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  bool negative = false;
  bool floating = false;  // floating values keep the sign of a zero
  DigitString digits;
  // Position of the decimal point relative to the first digit: 123.45 is digits 12345 with scale
  // 3, and 0.05 is digit 5 with scale -1.
  int scale = 0;
};

[[noreturn]] void BadSpecifier(std::string_view format) {
  throw FormatError("Format specifier was invalid: \"" + std::string(format) + "\"");
}

// A standard format is one letter and at most a few digits; anything else is custom.
char ParseSpecifier(std::string_view format, int& precision) {
  // -1 tells the caller that no precision was given, which differs from an explicit 0.
  precision = -1;
  if (format.empty()) return 'G';
  char c = format[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (!letter) return 0;
  if (format.size() == 1) return c;
  int p = 0;
  for (std::size_t i = 1; i < format.size(); ++i) {
    char d = format[i];
    // At most nine digits are read, so p can't overflow an int. A longer run, or any non-digit,
    // makes the whole text a custom pattern (result 0) instead of an error.
    if (d < '0' || d > '9' || i > 9) return 0;
    p = p * 10 + (d - '0');
  }
  if (p > kMaxPrecision) throw FormatError("Format precision is too large: \"" + std::string(format) + "\"");
  precision = p;
  return c;
}

// Restores the invariant of Number. Each leading zero dropped moves the point, so the scale falls
// with it: 0.0012 arrives as digits 00012 with scale 1 and leaves as 12 with scale -2. Trailing
// zeros go without touching the scale, and the writers put them back through DigitAt.
void Normalize(Number& n) {
  std::size_t lead = 0;
  while (lead < n.digits.size() && n.digits[lead] == '0') ++lead;
  n.digits.erase_front(lead);
  n.scale -= static_cast<int>(lead);
  while (!n.digits.empty() && n.digits.back() == '0') n.digits.pop_back();
  if (n.digits.empty()) n.scale = 0;
}

void FromMagnitude(Number& n, bool negative, uint64_t magnitude) {
  // An integer zero never carries a sign.
  n.negative = negative && magnitude != 0;
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
  n.digits.assign(buf, r.ptr);
  // The scale is taken before Normalize trims zeros, so 1200 becomes digits 12 with scale 4.
  n.scale = static_cast<int>(n.digits.size());
  Normalize(n);
}

// Reads what std::to_chars wrote ("-123.45" or "-1.2345e+02") into digits and scale.
void FromChars(Number& n, std::string_view text, bool negative) {
  // The sign comes from the caller, so a minus in the text is merely skipped. For "-1.2345e+02"
  // the loop collects 12345 with one integer digit, the exponent adds 2, and the scale is 3,
  // meaning 0.12345 x 10^3.
  n.negative = negative;
  n.floating = true;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  int intDigits = 0;
  bool afterPoint = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
      continue;
    }
    n.digits.push_back(text[i]);
    if (!afterPoint) ++intDigits;
  }
  int exponent = 0;
  if (i < text.size()) {
    ++i;
    bool expNeg = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    for (; i < text.size(); ++i) exponent = exponent * 10 + (text[i] - '0');
    if (expNeg) exponent = -exponent;
  }
  n.scale = intDigits + exponent;
  Normalize(n);
}

// Shortest asks for the fewest digits that read back as the same value, Significant for `count`
// digits in total, and Decimals for `count` digits after the point.
enum class Digits { Shortest, Significant, Decimals };

template <typename T>
void FloatDigits(Number& n, T value, Digits mode, int count) {
  // Room for the digits asked for and a double's longest integer part.
  const std::size_t need = static_cast<std::size_t>(count) + 400;
  char local[512];
  std::unique_ptr<char[]> heap;
  char* b = local;
  if (need > sizeof local) {
    heap = std::make_unique<char[]>(need);
    b = heap.get();
  }
  char* e = b + std::max(need, sizeof local);
  std::to_chars_result r;
  switch (mode) {
    case Digits::Shortest: r = std::to_chars(b, e, value, std::chars_format::scientific); break;
    case Digits::Significant:
      // In scientific form the precision counts digits after the point, so one is taken off for
      // the digit before it.
      r = std::to_chars(b, e, value, std::chars_format::scientific, std::max(count, 1) - 1);
      break;
    case Digits::Decimals: r = std::to_chars(b, e, value, std::chars_format::fixed, count); break;
  }
  // signbit rather than a comparison with zero, so that -0.0 keeps its sign.
  FromChars(n, std::string_view(b, static_cast<std::size_t>(r.ptr - b)), std::signbit(value));
}

// Keeps `pos` significant digits, rounding half up on the decimal digits.
void RoundNumber(Number& n, int pos) {
  // `pos` may lie outside the digits. Beyond the end nothing is rounded; below zero the value is
  // too small to reach the last kept place and becomes zero. At exactly 0 the first digit still
  // decides: 0.5 with no decimals has scale 0 and pos 0, and rounds up to 1.
  DigitString& d = n.digits;
  int count = static_cast<int>(d.size());
  int i = std::clamp(pos, 0, count);
  if (i == pos && i < count && d[static_cast<std::size_t>(i)] >= '5') {
    while (i > 0 && d[static_cast<std::size_t>(i - 1)] == '9') --i;
    if (i > 0) {
      ++d[static_cast<std::size_t>(i - 1)];
    } else {
      // Every kept digit was a 9, or none was kept, so the carry makes a new leading 1 one place
      // higher: 0.995 to two digits becomes digit 1 with scale 1, printed as 1.00.
      ++n.scale;
      d[0] = '1';
      i = 1;
    }
  } else {
    while (i > 0 && d[static_cast<std::size_t>(i - 1)] == '0') --i;
  }
  d.resize(static_cast<std::size_t>(i));
  if (i == 0) {
    // A floating value rounded to nothing keeps its minus, so -0.001 with F2 prints "-0.00"; an
    // integer loses it.
    if (!n.floating) n.negative = false;
    n.scale = 0;
  }
}

// Past the last stored digit this yields '0' without advancing, which supplies the zeros that
// Normalize and RoundNumber trimmed.
char DigitAt(const Number& n, std::size_t& dig) { return dig < n.digits.size() ? n.digits[dig++] : '0'; }

void AppendExponent(FormatBuffer& out, int exponent, char expChar, int minDigits, bool positiveSign) {
  out.push_back(expChar);
  if (exponent < 0) {
    out.push_back('-');
    exponent = -exponent;
  } else if (positiveSign) {
    out.push_back('+');
  }
  char digits[12];
  const auto r = std::to_chars(digits, digits + sizeof digits, exponent);
  const int count = static_cast<int>(r.ptr - digits);
  if (count < minDigits) out.append(static_cast<std::size_t>(minDigits - count), '0');
  out.append(digits, static_cast<std::size_t>(count));
}

// Expects digits already rounded to `decimals` places; anything beyond them would simply be cut
// off.
void AppendFixed(FormatBuffer& out, const Number& n, int decimals, bool grouping) {
  int digPos = n.scale;
  std::size_t dig = 0;
  if (digPos > 0) {
    for (int i = 0; i < digPos; ++i) {
      out.push_back(DigitAt(n, dig));
      int remaining = digPos - i - 1;
      // A comma follows when the integer digits still to come are a positive multiple of three, so
      // 1234567 gets one after the 1 and one after the 4.
      if (grouping && remaining > 0 && remaining % 3 == 0) out.push_back(',');
    }
  } else {
    out.push_back('0');
  }
  if (decimals > 0) {
    out.push_back('.');
    // Zeros between the point and the first digit: 0.05 with three decimals has scale -1, so one
    // zero is written, then the 5, then a padding zero.
    if (digPos < 0) {
      int zeros = std::min(-digPos, decimals);
      out.append(static_cast<std::size_t>(zeros), '0');
      decimals -= zeros;
    }
    for (; decimals > 0; --decimals) out.push_back(DigitAt(n, dig));
  }
}

void AppendScientific(FormatBuffer& out, const Number& n, int maxDigits, char expChar) {
  std::size_t dig = 0;
  out.push_back(DigitAt(n, dig));
  if (maxDigits != 1) {
    out.push_back('.');
    for (int i = 1; i < maxDigits; ++i) out.push_back(DigitAt(n, dig));
  }
  // The first digit stands before the point, hence scale - 1. Zero has scale 0 and would otherwise
  // show an exponent of -1.
  int e = n.digits.empty() ? 0 : n.scale - 1;
  AppendExponent(out, e, expChar, 3, true);
}

void AppendGeneral(FormatBuffer& out, const Number& n, int maxDigits, char expChar) {
  int digPos = n.scale;
  bool scientific = false;
  // Plain notation holds while the integer part fits maxDigits and at most three zeros follow the
  // point: 0.0001 has scale -3 and stays plain, while 0.00001 has scale -4 and prints as 1E-05.
  if (digPos > maxDigits || digPos < -3) {
    digPos = 1;
    scientific = true;
  }
  std::size_t dig = 0;
  if (digPos > 0) {
    for (; digPos > 0; --digPos) out.push_back(DigitAt(n, dig));
  } else {
    out.push_back('0');
  }
  if (dig < n.digits.size() || digPos < 0) {
    out.push_back('.');
    for (; digPos < 0; ++digPos) out.push_back('0');
    while (dig < n.digits.size()) out.push_back(n.digits[dig++]);
  }
  if (scientific) AppendExponent(out, n.scale - 1, expChar, 2, true);
}

// The standard formats shared by integers and floating values. `maxDigits`
// is the precision as the caller resolved it.
void StandardFormat(FormatBuffer& out, Number& n, char fmt, int precision, int generalDigits) {
  // Each case rounds before it writes the minus, because RoundNumber may clear the sign of an
  // integer that becomes zero.
  switch (fmt) {
    case 'F': case 'f':
    case 'N': case 'n': {
      if (precision < 0) precision = 2;
      // Integer digits plus decimals gives the number of significant digits to keep; for a value
      // below 0.1 the negative scale reduces it.
      RoundNumber(n, n.scale + precision);
      if (n.negative) out.push_back('-');
      AppendFixed(out, n, precision, fmt == 'N' || fmt == 'n');
      return;
    }
    case 'E': case 'e': {
      if (precision < 0) precision = 6;
      int maxDigits = precision + 1;
      RoundNumber(n, maxDigits);
      if (n.negative) out.push_back('-');
      AppendScientific(out, n, maxDigits, fmt);
      return;
    }
    case 'G': case 'g': case 'R': case 'r': {
      int maxDigits = precision > 0 ? precision : generalDigits;
      RoundNumber(n, maxDigits);
      if (n.negative) out.push_back('-');
      AppendGeneral(out, n, maxDigits, (fmt == 'G' || fmt == 'R') ? 'E' : 'e');
      return;
    }
    case 'P': case 'p': {
      if (precision < 0) precision = 2;
      // Multiplies by 100 by moving the point. Zero must keep scale 0, or AppendFixed would write
      // extra integer zeros.
      n.scale += n.digits.empty() ? 0 : 2;
      RoundNumber(n, n.scale + precision);
      if (n.negative) out.push_back('-');
      AppendFixed(out, n, precision, true);
      out.append(" %");
      return;
    }
    default:
      return;
  }
}

bool IsStandardCommon(char fmt) {
  switch (fmt) {
    case 'F': case 'f': case 'N': case 'n': case 'E': case 'e':
    case 'G': case 'g': case 'P': case 'p':
      return true;
    default:
      return false;
  }
}

// Start of the custom-format section to use: 0 positive, 1 negative, 2 zero;
// a missing or empty section falls back to the first.
std::size_t FindSection(std::string_view format, int section) {
  if (section == 0) return 0;
  std::size_t src = 0;
  for (;;) {
    if (src >= format.size()) return 0;
    char ch = format[src++];
    // Quoted and escaped characters are stepped over so that a ';' among them doesn't end a
    // section.
    if (ch == '\'' || ch == '"') {
      while (src < format.size() && format[src++] != ch) {}
    } else if (ch == '\\') {
      if (src < format.size()) ++src;
    } else if (ch == ';') {
      if (--section != 0) continue;
      if (src < format.size() && format[src] != ';') return src;
      return 0;
    }
  }
}

bool IsDigitAt(std::string_view s, std::size_t i, char c) { return i < s.size() && s[i] == c; }

// Works in two passes over one section. The first counts placeholders and finds the point, scaling
// and exponent, which fixes how the number is rounded; the second walks the same characters and
// writes the output. Both passes must agree on what is quoted, escaped or an exponent, or digits
// would land on the wrong placeholders.
void CustomFormat(FormatBuffer& out, Number& n, std::string_view format) {
  int digitCount = 0, decimalPos = -1, firstDigit = 0x7FFFFFFF, lastDigit = 0;
  bool scientific = false, thousandSeps = false;
  std::size_t section = FindSection(format, n.digits.empty() ? 2 : n.negative ? 1 : 0);
  // Runs a second time only when rounding leaves zero and the pattern has its own zero section:
  // 0.001 with "0.00;-0.00;nil" starts in the first section and ends up printing "nil".
  for (;;) {
    digitCount = 0;
    decimalPos = -1;
    firstDigit = 0x7FFFFFFF;
    lastDigit = 0;
    scientific = false;
    thousandSeps = false;
    int scaleAdjust = 0, thousandPos = -1, thousandCount = 0;
    std::size_t src = section;
    while (src < format.size() && format[src] != ';') {
      char ch = format[src++];
      switch (ch) {
        case '#': ++digitCount; break;
        case '0':
          // firstDigit is the index of the first '0' placeholder and lastDigit is one past the
          // last; between them digits are printed even when they are zeros.
          if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
          ++digitCount;
          lastDigit = digitCount;
          break;
        case '.':
          if (decimalPos < 0) decimalPos = digitCount;
          break;
        case ',':
          // Commas standing together at one place are counted; a comma at a later place proves the
          // earlier one was between digits and asks for grouping. In "#,##0,," the first groups
          // and the last two, directly before the point's place, divide by a million, so
          // 1234567890 prints as 1,235.
          if (digitCount > 0 && decimalPos < 0) {
            if (thousandPos >= 0) {
              if (thousandPos == digitCount) {
                ++thousandCount;
                break;
              }
              thousandSeps = true;
            }
            thousandPos = digitCount;
            thousandCount = 1;
          }
          break;
        case '%': scaleAdjust += 2; break;
        case '\'': case '"':
          while (src < format.size() && format[src++] != ch) {}
          break;
        case '\\':
          if (src < format.size()) ++src;
          break;
        case 'E': case 'e':
          // An E is an exponent only when a zero follows, directly or after a sign; otherwise it
          // is literal text.
          if (IsDigitAt(format, src, '0') ||
              ((IsDigitAt(format, src, '+') || IsDigitAt(format, src, '-')) && IsDigitAt(format, src + 1, '0'))) {
            while (++src < format.size() && format[src] == '0') {}
            scientific = true;
          }
          break;
        default: break;
      }
    }
    if (decimalPos < 0) decimalPos = digitCount;
    if (thousandPos >= 0) {
      if (thousandPos == decimalPos) scaleAdjust -= thousandCount * 3;  // "0," divides by 1000
      else thousandSeps = true;
    }
    if (!n.digits.empty()) {
      n.scale += scaleAdjust;
      // With an exponent every placeholder holds a significant digit. Otherwise the integer digits
      // are all kept, plus one for each placeholder after the point.
      int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
      RoundNumber(n, pos);
      if (n.digits.empty()) {
        std::size_t zeroSection = FindSection(format, 2);
        if (zeroSection != section) {
          section = zeroSection;
          continue;
        }
      }
    } else {
      if (!n.floating) n.negative = false;
      n.scale = 0;
    }
    break;
  }

  // Both bounds are now measured from the decimal point: firstDigit is how many integer places are
  // forced, and lastDigit is minus the number of forced decimals. "0.0#" gives 1 and -1.
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  int digPos, adjust;
  if (scientific) {
    digPos = decimalPos;
    adjust = 0;
  } else {
    // digPos is the place about to be written, counting down to 1 for the units and 0 for the
    // first decimal. A positive adjust counts integer digits without a placeholder, a negative one
    // placeholders without a digit: 12345 in "0" gives 4, and 42 in "00000" gives -3.
    digPos = std::max(n.scale, decimalPos);
    adjust = n.scale - decimalPos;
  }
  int groupedDigits = 0;  // separators go after digit positions 3, 6, ... below this
  if (thousandSeps) {
    // Leading placeholders with no digit don't count towards grouping unless a '0' forces them, so
    // 42 in "#,##0" gets no comma.
    int totalDigits = digPos + (adjust < 0 ? adjust : 0);
    groupedDigits = std::max(firstDigit, totalDigits);
  }
  const auto separatorAfter = [&](int pos) {
    return thousandSeps && pos > 1 && (pos - 1) % 3 == 0 && pos - 1 < groupedDigits;
  };

  const std::size_t start = out.size();
  // A separate negative section supplies its own sign. With scale 0 the value is zero or just
  // below one in size and may print nothing, so that minus waits until the end.
  if (n.negative && section == 0 && n.scale != 0) out.push_back('-');
  bool decimalWritten = false;
  std::size_t dig = 0;
  std::size_t src = section;
  while (src < format.size() && format[src] != ';') {
    char ch = format[src++];
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      // more integer digits than placeholders: all go before the first one
      while (adjust > 0) {
        out.push_back(DigitAt(n, dig));
        if (separatorAfter(digPos)) out.push_back(',');
        --digPos;
        --adjust;
      }
    }
    switch (ch) {
      case '#': case '0': {
        char c;
        if (adjust < 0) {
          ++adjust;
          // A placeholder with no digit prints a zero only from the first '0' onwards; before that
          // it vanishes.
          c = digPos <= firstDigit ? '0' : '\0';
        } else {
          c = dig < n.digits.size() ? n.digits[dig++] : (digPos > lastDigit ? '0' : '\0');
        }
        if (c != '\0') {
          out.push_back(c);
          if (separatorAfter(digPos)) out.push_back(',');
        }
        --digPos;
        break;
      }
      case '.':
        if (digPos != 0 || decimalWritten) break;
        // The point appears only if a forced decimal or a remaining digit follows it, so 2 in
        // "0.##" prints as "2".
        if (lastDigit < 0 || (decimalPos < digitCount && dig < n.digits.size())) {
          out.push_back('.');
          decimalWritten = true;
        }
        break;
      case ',': break;
      case '%': out.push_back('%'); break;
      case '\'': case '"':
        while (src < format.size() && format[src] != ch) out.push_back(format[src++]);
        if (src < format.size()) ++src;
        break;
      case '\\':
        if (src < format.size()) out.push_back(format[src++]);
        break;
      case 'E': case 'e': {
        bool positiveSign = false;
        int minDigits = 0;
        if (scientific) {
          if (IsDigitAt(format, src, '0')) {
            ++minDigits;
          } else if (IsDigitAt(format, src, '+') && IsDigitAt(format, src + 1, '0')) {
            positiveSign = true;
          } else if (!(IsDigitAt(format, src, '-') && IsDigitAt(format, src + 1, '0'))) {
            out.push_back(ch);
            break;
          }
          while (++src < format.size() && format[src] == '0') ++minDigits;
          minDigits = std::min(minDigits, 10);
          // The integer placeholders take decimalPos digits, and the exponent covers the rest:
          // 12345 in "0.00E+0" has scale 5 and one such place, giving 1.23E+4.
          int exponent = n.digits.empty() ? 0 : n.scale - decimalPos;
          AppendExponent(out, exponent, ch, minDigits, positiveSign);
          // Only the first exponent mark is filled in; a later one is copied as text.
          scientific = false;
        } else {
          out.push_back(ch);
          if (src < format.size() && (format[src] == '+' || format[src] == '-')) out.push_back(format[src++]);
          while (src < format.size() && format[src] == '0') out.push_back(format[src++]);
        }
        break;
      }
      default: out.push_back(ch); break;
    }
  }
  // The postponed minus goes in front of this call's own output, and only if there is some: -0.3
  // in "#" stays empty. `start` keeps earlier buffer contents out of it.
  if (n.negative && section == 0 && n.scale == 0 && out.size() > start) out.insert(start, 1, '-');
}

void AppendDecimal(FormatBuffer& out, bool negative, uint64_t magnitude, int minDigits) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int count = static_cast<int>(r.ptr - digits);
  if (negative) out.push_back('-');
  // The minimum counts digits without the sign, so -42 with D5 gives -00042.
  if (count < minDigits) out.append(static_cast<std::size_t>(minDigits - count), '0');
  out.append(digits, static_cast<std::size_t>(count));
}

// Takes the value in two shapes: sign and magnitude for decimal output, and `raw`, its two's
// complement bits, for hex.
void FormatInteger(FormatBuffer& out, bool negative, uint64_t magnitude, uint64_t raw, std::string_view format,
                   int bits) {
  int precision;
  char fmt = ParseSpecifier(format, precision);
  switch (fmt) {
    case 'G': case 'g':
      // G without a positive precision leaves the switch for the plain decimal at the end, which
      // needs no Number.
      if (precision <= 0) break;
      [[fallthrough]];
    case 'F': case 'f': case 'N': case 'n': case 'E': case 'e': case 'P': case 'p': {
      Number n;
      FromMagnitude(n, negative, magnitude);
      StandardFormat(out, n, fmt, precision, precision);
      return;
    }
    case 'D': case 'd':
      AppendDecimal(out, negative, magnitude, precision);
      return;
    case 'X': case 'x': {
      // Cuts the sign extension back to the argument's own width, so an int8_t of -1 prints FF.
      // The test also avoids shifting a 64-bit value by 64, which is undefined.
      if (bits < 64) raw &= (uint64_t{1} << bits) - 1;
      const char* hex = fmt == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      char digits[16];
      int count = 0;
      // The body runs at least once, so zero prints as "0". Digits fill the array from its right
      // end.
      do {
        digits[15 - count++] = hex[raw & 0xF];
        raw >>= 4;
      } while (raw != 0);
      if (count < precision) out.append(static_cast<std::size_t>(precision - count), '0');
      out.append(digits + 16 - count, static_cast<std::size_t>(count));
      return;
    }
    case 0: {
      Number n;
      FromMagnitude(n, negative, magnitude);
      CustomFormat(out, n, format);
      return;
    }
    default:
      BadSpecifier(format);
  }
  AppendDecimal(out, negative, magnitude, 0);
}

template <typename T>
void FormatFloating(FormatBuffer& out, T value, std::string_view format, int generalDigits) {
  // NaN and infinities leave before the format is parsed, so they print the same under any format,
  // even an invalid one.
  if (std::isnan(value)) return out.append("NaN");
  if (std::isinf(value)) return out.append(value < 0 ? "-Infinity" : "Infinity");
  int precision;
  char fmt = ParseSpecifier(format, precision);
  Number n;
  if (fmt == 0) {
    // Starting from 15 or 7 significant digits hides binary noise: the double 1.005 becomes
    // exactly 1005 here, and "0.00" rounds it to 1.01.
    FloatDigits(n, value, Digits::Significant, generalDigits);
    return CustomFormat(out, n, format);
  }
  if (!IsStandardCommon(fmt) && fmt != 'R' && fmt != 'r') BadSpecifier(format);
  switch (fmt) {
    case 'R': case 'r': precision = -1; [[fallthrough]];
    case 'G': case 'g':
      if (precision <= 0) {
        FloatDigits(n, value, Digits::Shortest, 0);
        // The limit is raised to the shortest form's own length, so rounding drops nothing: 0.1 +
        // 0.2 keeps all 17 digits. Short values still use the type's limit to choose exponent
        // form.
        return StandardFormat(out, n, fmt, -1, std::max(static_cast<int>(n.digits.size()), generalDigits));
      }
      FloatDigits(n, value, Digits::Significant, precision);
      break;
    case 'E': case 'e':
      FloatDigits(n, value, Digits::Significant, (precision < 0 ? 6 : precision) + 1);
      break;
    case 'P': case 'p':
      // Two more decimals are fetched because StandardFormat moves the point two places for the
      // percentage.
      FloatDigits(n, value, Digits::Decimals, (precision < 0 ? 2 : precision) + 2);
      break;
    default:
      // The library rounds the exact binary value here, so 1.005 with F2 gives 1.00, unlike the
      // custom pattern "0.00".
      FloatDigits(n, value, Digits::Decimals, precision < 0 ? 2 : precision);
      break;
  }
  // An absent precision is passed on as -1, so the defaults used above must match those in
  // StandardFormat.
  StandardFormat(out, n, fmt, precision, precision);
}

}  // namespace

// `need` is the total room wanted, not the extra. The text is copied before the old block is
// released, and the inline array is never deleted.
void FormatBuffer::Grow(std::size_t need) {
  const std::size_t capacity = std::max(need, 2 * capacity_);
  char* grown = new char[capacity];
  std::memcpy(grown, data_, size_);
  if (data_ != inline_) delete[] data_;
  data_ = grown;
  capacity_ = capacity;
}

void AppendInt64(FormatBuffer& out, int64_t value, std::string_view format, int bits) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude doesn't fit in
  // int64_t.
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  FormatInteger(out, negative, magnitude, static_cast<uint64_t>(value), format, bits);
}

void AppendUInt64(FormatBuffer& out, uint64_t value, std::string_view format, int bits) {
  FormatInteger(out, false, value, value, format, bits);
}

void AppendDouble(FormatBuffer& out, double value, std::string_view format) {
  FormatFloating(out, value, format, kDoublePrecision);
}

void AppendFloat(FormatBuffer& out, float value, std::string_view format) {
  // The value stays a float so that its shortest digits are a float's: 0.1f prints as 0.1, where
  // widening to double would expose 0.10000000149011612.
  FormatFloating(out, value, format, kFloatPrecision);
}

std::string FormatInt64(int64_t value, std::string_view format, int bits) {
  FormatBuffer out;
  AppendInt64(out, value, format, bits);
  return out.str();
}

std::string FormatUInt64(uint64_t value, std::string_view format, int bits) {
  FormatBuffer out;
  AppendUInt64(out, value, format, bits);
  return out.str();
}

std::string FormatDouble(double value, std::string_view format) {
  FormatBuffer out;
  AppendDouble(out, value, format);
  return out.str();
}

std::string FormatFloat(float value, std::string_view format) {
  FormatBuffer out;
  AppendFloat(out, value, format);
  return out.str();
}

}  // namespace engine::text
