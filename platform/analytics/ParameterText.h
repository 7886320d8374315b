#pragma once
// Event values as the text kits take them: decimal integers, doubles in the
// current number format, and a list entry by its VType.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/text/NumberFormat.h"
#include "platform/analytics/SDKAnalytics.h"

namespace KXW::Analytics {

inline std::string ValueText(int32_t v) { return std::to_string(v); }
inline std::string ValueText(int64_t v) { return std::to_string(v); }
inline std::string ValueText(double v) { return engine::text::FormatDouble(v); }

// Nothing for an entry of another type, which kits skip.
inline std::optional<std::string> ParameterText(const SDKAnalyticsParameter& p) {
  switch (p.VType) {
    case SDKAnalyticsParameter::P_TYPE_I: return ValueText(p.ValueI);
    case SDKAnalyticsParameter::P_TYPE_L: return ValueText(p.ValueL);
    case SDKAnalyticsParameter::P_TYPE_D: return ValueText(p.ValueD);
    case SDKAnalyticsParameter::P_TYPE_S: return p.ValueS;
    default: return std::nullopt;
  }
}

}  // namespace KXW::Analytics
