#pragma once
// The bridge to the Android side: classes and objects by name, static and
// instance calls and fields with typed results. Objects that cross are held
// by AndroidJavaObject and released when the last holder lets go. Errors
// raised on the Android side are AndroidJavaException; misuse on ours (a
// result of another type) is ArgumentError.
//
// The bridge behind it is replaceable: the desktop one answers the calls the
// game makes (below), a FakeAndroidBridge answers what a test scripts.
// Desktop answers:
//   kPlayerClass static "currentActivity"   the activity; its field "mPlayer" the player,
//                                           whose "getView" is the view
//   new "android.graphics.Rect"             fields left, top, right, bottom; height(), width()
//   view "getWindowVisibleDisplayFrame"(r)  fills r with the whole screen
//   "android.os.Environment" static "getDataDirectory"  a file of the data folder; "getPath"
//   new "android.os.StatFs"(path)           "getBlockCountLong", "getBlockSizeLong" of that file system
//   "android.os.Build$VERSION" static "RELEASE"                 DesktopAnswers::release
//   "com.google.android.gms.common.GoogleApiAvailability" static "getInstance", its
//     "isGooglePlayServicesAvailable"(activity)                 DesktopAnswers::playServicesResult
//   activity "getSystemService"("phone") "getNetworkType"       DesktopAnswers::networkType
//   activity "getSystemService"("window") "getDefaultDisplay" "getRotation"   from the screen's orientation
//   activity "getResources" "getIdentifier"("status_bar_height", "dimen", "android"),
//     "getDimensionPixelSize"(id)                               DesktopAnswers::statusBarHeight
//   activity "getIntent" "getData" "toString"                   the launching link's data (null without one)
//   "android.os.Environment" static "getExternalStorageDirectory" "getAbsolutePath"
//                                                               DesktopAnswers::externalStorage, made on demand
//   kPermissionClass static "hasUserAuthorizedPermission"(name), "requestUserPermission"(name)
//                                                               the storage permissions: storagePermissionGranted
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/runtime/Errors.h"

namespace engine::android {

inline constexpr const char* kPlayerClass = "com.kxw.engine.Player";
inline constexpr const char* kPermissionClass = "com.kxw.engine.Permission";
inline constexpr const char* kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

// What the desktop bridge answers where a phone asks Android.
struct DesktopAnswers {
  std::string release = "10";
  int playServicesResult = 0;  // 0: available
  int networkType = 13;        // LTE
  int statusBarHeight = 72;    // pixels
  std::string externalStorage;  // empty: "sdcard" in the data folder
  bool storagePermissionGranted = true;
};
DesktopAnswers& Desktop();

class AndroidJavaException : public Error {
 public:
  AndroidJavaException(const std::string& message, std::string javaStackTrace)
      : Error(message, {}), javaStackTrace_(std::move(javaStackTrace)) {}
  const std::string& JavaStackTrace() const { return javaStackTrace_; }

 private:
  std::string javaStackTrace_;
};

// A bridge object by its id; 0 is null.
struct ObjectId {
  int64_t id = 0;
  bool operator==(const ObjectId&) const = default;
};
using Value = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, ObjectId>;

class Bridge {
 public:
  virtual ~Bridge() = default;
  virtual ObjectId New(const std::string& className, const std::vector<Value>& args) = 0;
  virtual Value CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) = 0;
  virtual Value GetStatic(const std::string& className, const std::string& field) = 0;
  virtual Value Call(ObjectId object, const std::string& method, const std::vector<Value>& args) = 0;
  virtual Value Get(ObjectId object, const std::string& field) = 0;
  virtual void Release(ObjectId object) = 0;
  virtual std::string ClassNameOf(ObjectId object) const = 0;
  // Objects handed out and not yet released.
  virtual size_t LiveObjects() const = 0;
};

// The process's bridge: the desktop one unless replaced.
Bridge& CurrentBridge();
std::shared_ptr<Bridge> CurrentBridgeShared();
void SetBridge(std::shared_ptr<Bridge> bridge);  // null: back to the desktop one
void ResetForTests();

class AndroidJavaObject;

namespace detail {
Value Arg(const AndroidJavaObject& o);
template <class A>
Value Arg(const A& a) {
  if constexpr (std::is_same_v<A, bool>) return a;
  else if constexpr (std::is_same_v<A, int64_t> || std::is_same_v<A, long long> || std::is_same_v<A, long>)
    return static_cast<int64_t>(a);
  else if constexpr (std::is_integral_v<A>) return static_cast<int32_t>(a);
  else if constexpr (std::is_same_v<A, float>) return a;
  else if constexpr (std::is_same_v<A, double>) return a;
  else return std::string(a);
}
template <class T>
T As(Value v, const std::string& what);
}  // namespace detail

// A held bridge object; copies share it, the last one releases it.
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  // A new object of the class.
  template <class... A>
  explicit AndroidJavaObject(const std::string& className, const A&... args)
      : AndroidJavaObject(Adopt(CurrentBridge().New(className, {detail::Arg(args)...}))) {}

  bool IsNull() const { return !held_; }
  ObjectId Id() const { return held_ ? held_->id : ObjectId{}; }
  const std::string& ClassName() const;

  template <class T = void, class... A>
  T Call(const std::string& method, const A&... args) const {
    return detail::As<T>(CurrentBridge().Call(Require(method), method, {detail::Arg(args)...}), method);
  }
  template <class T>
  T Get(const std::string& field) const {
    return detail::As<T>(CurrentBridge().Get(Require(field), field), field);
  }

  // Takes over an id the bridge handed out.
  static AndroidJavaObject Adopt(ObjectId id);

 private:
  struct Held {
    ObjectId id;
    std::string className;
    std::weak_ptr<Bridge> bridge;  // the one that handed it out
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();
  };
  ObjectId Require(const std::string& member) const;
  std::shared_ptr<Held> held_;
};

class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className) : name_(std::move(className)) {}
  template <class T = void, class... A>
  T CallStatic(const std::string& method, const A&... args) const {
    return detail::As<T>(CurrentBridge().CallStatic(name_, method, {detail::Arg(args)...}), method);
  }
  template <class T>
  T GetStatic(const std::string& field) const {
    return detail::As<T>(CurrentBridge().GetStatic(name_, field), field);
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// A bridge that tests script: handlers by "Class.member" (statics, fields and
// constructors as "Class.<init>"), objects with fields of their own. A call
// without a handler raises AndroidJavaException, as a missing method would.
class FakeAndroidBridge : public Bridge {
 public:
  using Handler = std::function<Value(ObjectId self, const std::vector<Value>& args)>;
  void On(const std::string& classAndMember, Handler handler) { handlers_[classAndMember] = std::move(handler); }
  // A new object of the class, for handlers to return.
  ObjectId Make(const std::string& className);
  void SetField(ObjectId object, const std::string& field, Value v) { objects_.at(object.id).fields[field] = std::move(v); }
  // The member raises AndroidJavaException from now on.
  void Fail(const std::string& classAndMember, const std::string& message = "java.lang.RuntimeException: failed");
  // Calls and reads by "Class.member", counted.
  int Calls(const std::string& classAndMember) const;

  ObjectId New(const std::string& className, const std::vector<Value>& args) override;
  Value CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) override;
  Value GetStatic(const std::string& className, const std::string& field) override;
  Value Call(ObjectId object, const std::string& method, const std::vector<Value>& args) override;
  Value Get(ObjectId object, const std::string& field) override;
  void Release(ObjectId object) override { objects_.erase(object.id); }
  std::string ClassNameOf(ObjectId object) const override;
  size_t LiveObjects() const override { return objects_.size(); }

 private:
  struct Obj {
    std::string className;
    std::map<std::string, Value> fields;
  };
  Value Dispatch(const std::string& key, ObjectId self, const std::vector<Value>& args);
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> calls_;
  std::map<int64_t, Obj> objects_;
  int64_t next_ = 1;
};

// The desktop answers listed above, as a scriptable bridge tests can change.
std::shared_ptr<FakeAndroidBridge> MakeDesktopBridge();

// The engine's permission requests, through the bridge.
class Permission {
 public:
  static bool HasUserAuthorizedPermission(const std::string& permission);
  // Shows the system dialog and returns at once; the answer is not awaited.
  static void RequestUserPermission(const std::string& permission);
};

}  // namespace engine::android
