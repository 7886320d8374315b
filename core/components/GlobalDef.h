/*
 * Compile-time names and two trigonometric values, usable without an instance.
 */
#pragma once
// The framework's constants.

class GlobalDef {
 public:
  static constexpr const char* PROJECT_ID = "KXW";
  static constexpr const char* LS_LOGIN = "KXW_Login";
  static constexpr const char* LS_WORLD = "KXW_World";
  static constexpr const char* LS_COMBAT = "KXW_Combat";
  static constexpr const char* UI_ROOT_NAME = "UIRoot";
  // The square root of 3 divided by 2, rounded to float.
  static constexpr float COS_30 = 0.8660254f;
  static constexpr float SIN_30 = 0.5f;
};
