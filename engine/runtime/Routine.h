#pragma once
// C++20 coroutines as routines. A function returning Routine may `co_yield`
// or `co_await` any wait value (see Enumerator.h), including another Routine,
// which then runs nested; `co_return` ends it. An exception leaving the body
// comes out of MoveNext, so the runner logs it and ends the routine.
// Write routines as functions or member functions: a capturing lambda's
// captures die with the lambda, before the routine runs.
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/runtime/Enumerator.h"

namespace engine {

class Routine : public Enumerator {
 public:
  struct promise_type {
    WaitValue current;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) {
      current = nullptr;
      return {};
    }
    template <class Y>
      requires std::is_base_of_v<Yieldable, Y>
    std::suspend_always yield_value(std::shared_ptr<Y> wait) {
      current = std::move(wait);
      return {};
    }
    std::suspend_always yield_value(Routine&& nested) {
      current = std::make_shared<Routine>(std::move(nested));
      return {};
    }
    // co_await means the same as co_yield.
    template <class W>
    std::suspend_always await_transform(W&& wait) {
      return yield_value(std::forward<W>(wait));
    }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() override {
    if (handle_) handle_.destroy();
  }

  bool MoveNext() override {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
  }
  WaitValue Current() const override { return handle_ && !handle_.done() ? handle_.promise().current : nullptr; }
  bool Done() const { return !handle_ || handle_.done(); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

}  // namespace engine
