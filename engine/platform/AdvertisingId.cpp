/*
 * Queues requests for the advertising identifier and answers them from an Input hook on a later
 * frame. The first accepted request installs the hook, which stays until ResetForTests. Queue,
 * answer and hook id share one static state.
 */
#include "engine/platform/AdvertisingId.h"

#include <vector>

#include "engine/runtime/Player.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct Waiting {
  int frame;
  AdvertisingId::Completion completion;
};

struct AdvertisingIdState {
  AdvertisingId::Answer answer;
  std::vector<Waiting> waiting;
  int hook = 0;
};

AdvertisingIdState& TheAdvertisingId() {
  static AdvertisingIdState s;
  return s;
}

// Due requests leave the queue before a completion runs, so a completion may call RequestAsync
// without disturbing the scan. The answer is copied so that one run hands out the same values even
// if a completion calls SetAnswer.
void Deliver() {
  std::vector<Waiting> due;
  auto& w = TheAdvertisingId().waiting;
  for (auto it = w.begin(); it != w.end();) {
    // A request from frame 10 waits while the count is 10 and is due at 11.
    if (it->frame < Time::FrameCount()) {
      due.push_back(std::move(*it));
      it = w.erase(it);
    } else {
      ++it;
    }
  }
  const AdvertisingId::Answer a = TheAdvertisingId().answer;
  for (auto& d : due) d.completion(a.advertisingId, a.trackingEnabled, a.errorMsg);
}

}  // namespace

bool AdvertisingId::RequestAsync(Completion completion) {
  if (!TheAdvertisingId().answer.canStart || !completion) return false;
  if (!TheAdvertisingId().hook) TheAdvertisingId().hook = Player::AddHook(Player::Hook::Input, &Deliver);
  TheAdvertisingId().waiting.push_back({Time::FrameCount(), std::move(completion)});
  return true;
}

const AdvertisingId::Answer& AdvertisingId::Current() { return TheAdvertisingId().answer; }
void AdvertisingId::SetAnswer(Answer answer) { TheAdvertisingId().answer = std::move(answer); }
size_t AdvertisingId::Pending() { return TheAdvertisingId().waiting.size(); }

void AdvertisingId::ResetForTests() {
  if (TheAdvertisingId().hook) Player::RemoveHook(TheAdvertisingId().hook);
  TheAdvertisingId() = AdvertisingIdState();
}

}  // namespace engine
