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

struct State {
  AdvertisingId::Answer answer;
  std::vector<Waiting> waiting;
  int hook = 0;
};

State& S() {
  static State s;
  return s;
}

void Deliver() {
  std::vector<Waiting> due;
  auto& w = S().waiting;
  for (auto it = w.begin(); it != w.end();) {
    if (it->frame < Time::FrameCount()) {
      due.push_back(std::move(*it));
      it = w.erase(it);
    } else {
      ++it;
    }
  }
  const AdvertisingId::Answer a = S().answer;
  for (auto& d : due) d.completion(a.advertisingId, a.trackingEnabled, a.errorMsg);
}

}  // namespace

bool AdvertisingId::RequestAsync(Completion completion) {
  if (!S().answer.canStart || !completion) return false;
  if (!S().hook) S().hook = Player::AddHook(Player::Hook::Input, &Deliver);
  S().waiting.push_back({Time::FrameCount(), std::move(completion)});
  return true;
}

const AdvertisingId::Answer& AdvertisingId::Current() { return S().answer; }
void AdvertisingId::SetAnswer(Answer answer) { S().answer = std::move(answer); }
size_t AdvertisingId::Pending() { return S().waiting.size(); }

void AdvertisingId::ResetForTests() {
  if (S().hook) Player::RemoveHook(S().hook);
  S() = State();
}

}  // namespace engine
