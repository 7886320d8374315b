#pragma once
// A native library by name ("kxfoundation" is libkxfoundation.so), opened at
// its first call: from the library folder when one is set, else from the
// system's search path. Each entry is looked up once. A missing library or
// entry raises NativeLibraryError to the caller of that call. Any thread.
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/runtime/Errors.h"

namespace engine {

class NativeLibraryError : public Error {
 public:
  using Error::Error;
};

class NativeLibrary {
 public:
  explicit NativeLibrary(std::string name) : name_(std::move(name)) {}
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  template <class Fn>
  Fn* Entry(const char* entry) {
    return reinterpret_cast<Fn*>(Lookup(entry));
  }
  const std::string& Name() const { return name_; }

  // Where libraries are looked for first; the runner sets its own folder.
  static std::string LibraryFolder();
  static void SetLibraryFolder(std::string folder);

 private:
  void* Lookup(const char* entry);
  std::string name_;
  std::mutex mutex_;
  void* handle_ = nullptr;
  std::unordered_map<std::string, void*> entries_;
};

}  // namespace engine
