/*
 * Keeps one process-wide reachability value in an atomic, so threads can read and set it without a
 * lock; resetting restores its initial value.
 */
#include "engine/net/Reachability.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<NetworkReachability> g_reachability{NetworkReachability::ReachableViaLocalAreaNetwork};
}

NetworkReachability Reachability::Current() { return g_reachability.load(); }
void Reachability::Set(NetworkReachability reachability) { g_reachability.store(reachability); }
void Reachability::ResetForTests() { Set(NetworkReachability::ReachableViaLocalAreaNetwork); }

}  // namespace engine
