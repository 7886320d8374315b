/*
 * Checks that the ticks come back unchanged, that the text drops the 321 ms, and that 0 formats
 * while -1 throws.
 */
#include "chat/TimeStampWrapper.h"

#include <gtest/gtest.h>

#include "engine/text/TextError.h"

namespace KXW::Chat {
namespace {

TEST(TimeStampWrapperTest, KeepsItsDateTimeAndShowsItInTheDefaultForm) {
  const int64_t ticks = engine::text::TicksFromDate(2024, 3, 9, 7, 5, 4, 321);
  const TimeStampWrapper stamp(ticks);
  EXPECT_EQ(stamp.TimeStamp(), ticks);
  EXPECT_EQ(stamp.ToString(), "03/09/2024 07:05:04");
  EXPECT_EQ(TimeStampWrapper(0).ToString(), "01/01/0001 00:00:00");
  EXPECT_THROW(TimeStampWrapper(-1).ToString(), engine::text::RangeError);
}

}  // namespace
}  // namespace KXW::Chat
