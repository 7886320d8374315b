/*
 * Names the build channel, a fixed "master" held for the whole process.
 */
#include "boot/identity/KXWBuildChannel.h"

const std::string& KXWBuildChannel::Channel() {
  static const std::string channel = "master";
  return channel;
}
