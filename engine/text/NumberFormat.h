#pragma once
// Numbers as text, invariant culture, with the format strings the scripts'
// runtime knows: standard formats ("G", "R", "F2", "N0", "D5", "X8", "E3",
// "P1") and custom formats ("0.##", "#,##0.00", "00", "0.0E+00", sections
// separated by ';', quoted literals, '%').
//
// Default text of a double or float is the shortest text that reads back to
// the same value ("24", "1.5", "0.1", "1E+20", "1E-05"); doubles switch to
// exponent form beyond 15 integer digits, floats beyond 7. Fixed-point and
// exponent formats use the exact binary value. NaN and infinities print as
// "NaN", "Infinity" and "-Infinity"; -0 keeps its sign.
//
// "F2" and "0.00" round midpoints differently, as in the runtime these
// follow: standard formats ("F2", "N2", "E3") round the exact binary value, so
// 1.005 (really 1.00499999999999989...) gives "1.00"; custom formats ("0.00")
// first take 15 significant digits (7 for floats), which make it 1.005, and
// then round half away from zero, giving "1.01".
//
// An invalid standard format (for example "D2" for a double, "Q") or a
// precision above 9999 throws FormatError.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::text {

// A text being built: the first 256 characters take no heap memory.
class FormatBuffer {
 public:
  static constexpr std::size_t kInline = 256;

  FormatBuffer() = default;
  FormatBuffer(const FormatBuffer&) = delete;
  FormatBuffer& operator=(const FormatBuffer&) = delete;
  ~FormatBuffer() {
    if (data_ != inline_) delete[] data_;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_; }
  char back() const { return data_[size_ - 1]; }
  std::string_view view() const { return {data_, size_}; }
  std::string str() const { return std::string(data_, size_); }

  void push_back(char c) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = c;
  }
  void append(const char* s, std::size_t n) {
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memcpy(data_ + size_, s, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  void append(std::size_t n, char c) {
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memset(data_ + size_, c, n);
    size_ += n;
  }
  // n copies of c before position pos.
  void insert(std::size_t pos, std::size_t n, char c) {
    if (size_ + n > capacity_) Grow(size_ + n);
    std::memmove(data_ + pos + n, data_ + pos, size_ - pos);
    std::memset(data_ + pos, c, n);
    size_ += n;
  }
  void resize(std::size_t n) {  // shrinks only
    if (n < size_) size_ = n;
  }

 private:
  void Grow(std::size_t need);

  char* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
  char inline_[kInline];
};

// The same formats, appended to a buffer.
void AppendInt64(FormatBuffer& out, int64_t value, std::string_view format = {}, int bits = 64);
void AppendUInt64(FormatBuffer& out, uint64_t value, std::string_view format = {}, int bits = 64);
void AppendDouble(FormatBuffer& out, double value, std::string_view format = {});
void AppendFloat(FormatBuffer& out, float value, std::string_view format = {});

// `bits` is the width of the integer type the value came from (8, 16, 32 or
// 64); hexadecimal formats print negative values in that width ("X" of an
// int32 -1 is "FFFFFFFF").
std::string FormatInt64(int64_t value, std::string_view format = {}, int bits = 64);
std::string FormatUInt64(uint64_t value, std::string_view format = {}, int bits = 64);
std::string FormatDouble(double value, std::string_view format = {});
std::string FormatFloat(float value, std::string_view format = {});

// Shortest round-trip text.
inline std::string ToString(double value) { return FormatDouble(value); }
inline std::string ToString(float value) { return FormatFloat(value); }

}  // namespace engine::text
