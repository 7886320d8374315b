#pragma once
#include <memory>

// A plain object created on first use. CleanInstance destroys it; the next
// Instance creates a new one. Main thread only.
template <typename T>
class Singleton {
 public:
  static T& Instance() {
    if (!mInstance) mInstance = std::make_unique<T>();
    return *mInstance;
  }
  static bool HasInstance() { return mInstance != nullptr; }
  static void CleanInstance() { mInstance.reset(); }

 protected:
  Singleton() = default;

 private:
  static inline std::unique_ptr<T> mInstance;
};
