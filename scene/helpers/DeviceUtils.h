#pragma once
// Device queries for scripts: CPU counters from the kernel's statistics file,
// the internal storage size through the Android bridge, the platform code.
#include <cstdint>
#include <string>
#include <tuple>

namespace KXW {

class DeviceUtils {
 public:
  // (user, system, idle) of the first line of the statistics file; (0, 0, 0) on any error.
  static std::tuple<int32_t, int32_t, int32_t> ParseCpuStat();
  // The counters of one aggregate line; throws std::exception for a line that does not give them.
  static std::tuple<int32_t, int32_t, int32_t> ParseCpuStatLine(const std::string& line);
  static void ResetCpuUsage() {}
  static float GetCpuUsage() { return 0.0f; }
  // Bytes of the internal data storage; -1 when the Android side fails.
  static int64_t GetDeviceRomSize();

  // The statistics file read by ParseCpuStat; tests point it at fixtures.
  static inline std::string CpuStatPath = "/proc/stat";
};

class ApplicationUtil {
 public:
  static int32_t GetOSType();
};

}  // namespace KXW
