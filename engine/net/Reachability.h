#pragma once
// How the device reaches the network. Headless there is no radio to ask: the
// runner and tests set it; it starts as a local area network.
namespace engine {

enum class NetworkReachability : int {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class Reachability {
 public:
  static NetworkReachability Current();
  static void Set(NetworkReachability reachability);
  static void ResetForTests();
};

}  // namespace engine
