#pragma once
#include "core/dispatch/Singleton.h"

namespace KXW::Chat::Utils {

// The chat's single-instance base (ConnectionMgr, HeartBeat): the framework's.
// Each chat singleton is first used on the main thread before a timer thread
// can reach it, so creation needs no lock.
template <typename T>
using Singleton = ::Singleton<T>;

}  // namespace KXW::Chat::Utils
