/*
 * Answers device queries with fallback values where a source fails: the CPU counters come from
 * splitting one text line, the storage size from Java calls. ParseCpuStatLine throws on bad input,
 * and ParseCpuStat turns that into a warning and zeros.
 */
#include "scene/helpers/DeviceUtils.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/log/D.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/runtime/Application.h"

namespace KXW {

namespace {
int32_t Int32(const std::string& s) {
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) throw std::out_of_range("a counter beyond 32 bits: " + s);
  // from_chars stops at the first foreign character, so "12x" is caught only by comparing the end
  // pointer.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::invalid_argument("not a number: " + s);
  return v;
}
}  // namespace

std::tuple<int32_t, int32_t, int32_t> DeviceUtils::ParseCpuStatLine(const std::string& line) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      // The end of the line acts as a last separator, which flushes the final piece.
      if (i == line.size() || line[i] == ' ') {
        // Runs of spaces give no empty pieces, so the indices below hold.
        if (i > start) pieces.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    if (pieces.size() < 5) throw std::out_of_range("the line has " + std::to_string(pieces.size()) + " pieces");
    // "cpu  10 20 30 40" gives (10, 30, 40); piece 0 is the label.
    return {Int32(pieces[1]), Int32(pieces[3]), Int32(pieces[4])};
}

std::tuple<int32_t, int32_t, int32_t> DeviceUtils::ParseCpuStat() {
  try {
    std::ifstream in(CpuStatPath);
    if (!in) throw std::runtime_error("cannot read " + CpuStatPath);
    std::string line;
    std::getline(in, line);
    return ParseCpuStatLine(line);
  } catch (const std::exception& e) {
    D::Warning(std::string("ParseCpuStat failed: ") + e.what());
    return {0, 0, 0};
  }
}

int64_t DeviceUtils::GetDeviceRomSize() {
  using namespace engine::android;
  try {
    AndroidJavaClass environment("android.os.Environment");
    const auto dir = environment.CallStatic<AndroidJavaObject>("getDataDirectory");
    const auto path = dir.Call<std::string>("getPath");
    AndroidJavaObject stat("android.os.StatFs", path);
    // Both factors are 64-bit, so the product can exceed 4 GB.
    return stat.Call<int64_t>("getBlockCountLong") * stat.Call<int64_t>("getBlockSizeLong");
  } catch (const AndroidJavaException& e) {
    D::Warning(std::string("GetDeviceRomSize failed: ") + e.what());
    D::Warning(e.JavaStackTrace());
    return -1;
  }
}

int32_t ApplicationUtil::GetOSType() { return static_cast<int32_t>(engine::Application::Platform()); }

}  // namespace KXW
