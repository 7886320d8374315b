/*
 * Keeps one optional text for the whole process behind a mutex; reads hand out a copy, which later
 * sets do not change.
 */
#include "engine/runtime/LaunchIntent.h"

#include <mutex>

namespace engine {
namespace {

std::mutex gMutex;
std::optional<std::string> gData;

}  // namespace

std::optional<std::string> LaunchIntent::Data() {
  std::lock_guard lock(gMutex);
  return gData;
}

void LaunchIntent::SetData(std::optional<std::string> data) {
  std::lock_guard lock(gMutex);
  gData = std::move(data);
}

void LaunchIntent::ResetForTests() { SetData(std::nullopt); }

}  // namespace engine
