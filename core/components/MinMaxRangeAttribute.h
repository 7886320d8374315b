#pragma once
// Inspector hints of the editor; they change nothing at run time.

// A range slider for a field, its ends limited to the two given values.
class MinMaxRangeAttribute {
 public:
  MinMaxRangeAttribute(float iMinLimit, float iMaxLimit) : MinValueLimit(iMinLimit), MaxValueLimit(iMaxLimit) {}

  float MinValue = 0.0f;
  float MaxValue = 0.0f;
  float MinValueLimit;
  float MaxValueLimit;
};

// Shows a field without letting it be edited.
class ReadOnlyAttribute {};
