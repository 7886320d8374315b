/*
 * Opens a shared library on the first Lookup and caches each entry it finds, all under the
 * object's own mutex. The library folder is shared by all instances and has a separate lock.
 * Failures are not cached, so a later call tries again.
 */
#include "engine/platform/NativeLibrary.h"

#include <dlfcn.h>

namespace engine {
namespace {

std::mutex& FolderLock() {
  static std::mutex m;
  return m;
}
std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

NativeLibrary::~NativeLibrary() {
  // Pointers obtained from Entry must not be called after this.
  if (handle_) ::dlclose(handle_);
}

std::string NativeLibrary::LibraryFolder() {
  std::lock_guard hold(FolderLock());
  return Folder();
}

void NativeLibrary::SetLibraryFolder(std::string folder) {
  std::lock_guard hold(FolderLock());
  Folder() = std::move(folder);
}

void* NativeLibrary::Lookup(const char* entry) {
  std::lock_guard hold(mutex_);
  if (auto it = entries_.find(entry); it != entries_.end()) return it->second;
  if (!handle_) {
    const std::string file = "lib" + name_ + ".so";
    std::string error;
    if (const std::string folder = LibraryFolder(); !folder.empty()) {
      handle_ = ::dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
      // Saved before the second dlopen and preferred in the exception, so the message tells why
      // the copy in the set folder failed to load.
      if (!handle_) error = ::dlerror();
    }
    if (!handle_) handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      throw NativeLibraryError("DllNotFoundException: Unable to load DLL '" + name_ + "': " +
                               (error.empty() ? std::string(why ? why : "not found") : error));
    }
  }
  ::dlerror();
  void* p = ::dlsym(handle_, entry);
  if (!p) {
    throw NativeLibraryError("EntryPointNotFoundException: Unable to find an entry point named '" +
                             std::string(entry) + "' in DLL '" + name_ + "'");
  }
  entries_.emplace(entry, p);
  return p;
}

}  // namespace engine
