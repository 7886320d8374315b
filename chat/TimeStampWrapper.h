#pragma once
// One date-time value for the chat screens; nothing in the chat core uses it.
#include <cstdint>
#include <string>

#include "engine/text/DateTime.h"

namespace KXW::Chat {

class TimeStampWrapper {
 public:
  // In the engine clock's date-time form: 100-ns ticks since 0001-01-01.
  explicit TimeStampWrapper(int64_t timeStamp) : timeStamp_(timeStamp) {}
  int64_t TimeStamp() const { return timeStamp_; }
  // The default date-time text, "MM/dd/yyyy HH:mm:ss"; RangeError outside the years 1 to 9999.
  std::string ToString() const { return engine::text::FormatDateTime(timeStamp_, "G"); }

 private:
  int64_t timeStamp_;
};

}  // namespace KXW::Chat
