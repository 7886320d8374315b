#pragma once
// Routines are enumerators: each step either ends them or hands back a wait
// value, which the routine runner honours before the next step:
//   null                 the next frame
//   WaitForSeconds       that many seconds of scaled game time
//   WaitForEndOfFrame    the end of this frame, after every other event
//   RoutineHandle        until that routine has ended
//   AsyncOperation       until the operation is done
//   Enumerator           runs it as a nested routine (its first step at once)
//   anything else        the next frame
#include <memory>

namespace engine {

// Anything a routine can hand back as its wait value. The kind is fixed by
// the base a wait value derives from, so the runner reads it without casts.
class Yieldable {
 public:
  enum class Kind : unsigned char { Other, Enumerator, Routine, Seconds, EndOfFrame, Operation };

  Yieldable() = default;
  virtual ~Yieldable() = default;
  Kind WaitKind() const { return kind_; }

 protected:
  explicit Yieldable(Kind kind) : kind_(kind) {}
  Yieldable(const Yieldable&) = default;
  Yieldable& operator=(const Yieldable&) = default;

 private:
  Kind kind_ = Kind::Other;
};

using WaitValue = std::shared_ptr<Yieldable>;

class Enumerator : public Yieldable {
 public:
  Enumerator() : Yieldable(Kind::Enumerator) {}
  // One step; false once the routine has ended.
  virtual bool MoveNext() = 0;
  // The wait value of the last step.
  virtual WaitValue Current() const = 0;
  // Back to the start; routines that cannot restart throw NotSupportedError.
  virtual void Reset();
};

class WaitForSeconds : public Yieldable {
 public:
  explicit WaitForSeconds(float seconds) : Yieldable(Kind::Seconds), seconds_(seconds) {}
  float Seconds() const { return seconds_; }

 private:
  float seconds_;
};

class WaitForEndOfFrame : public Yieldable {
 public:
  WaitForEndOfFrame() : Yieldable(Kind::EndOfFrame) {}
};

inline WaitValue NextFrame() { return nullptr; }
inline WaitValue Seconds(float s) { return std::make_shared<WaitForSeconds>(s); }
inline WaitValue EndOfFrame() { return std::make_shared<WaitForEndOfFrame>(); }

}  // namespace engine
