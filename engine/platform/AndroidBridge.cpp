/*
 * Carries calls by class and member name to a replaceable bridge and turns the results into typed
 * values and held objects. In the bridge defined here, a call becomes a "Class.member" key,
 * Dispatch runs the handler stored under it, and As checks the returned Value against the type the
 * caller asked for. Handlers return new objects by id; AndroidJavaObject adopts an id and its last
 * holder releases it. The desktop bridge is the same handler table, filled with answers from
 * Desktop(), the screen, the launch link and the file system.
 */
#include "engine/platform/AndroidBridge.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/LaunchIntent.h"

namespace engine::android {
namespace {

std::shared_ptr<Bridge>& Slot() {
  static std::shared_ptr<Bridge> bridge;
  return bridge;
}

const char* KindName(const Value& v) {
  // Indexed by the variant's index, so the order must match the alternatives of Value.
  static const char* const kNames[] = {"nothing", "bool", "int", "long", "float", "double", "string", "object"};
  return kNames[v.index()];
}

[[noreturn]] void Missing(const std::string& what) {
  throw AndroidJavaException("java.lang.NoSuchMethodError: " + what, "\tat " + what + "\n");
}

}  // namespace

// An empty slot is filled on first use. After SetBridge(nullptr) the next call therefore builds a
// fresh desktop bridge with its own handlers, counts and objects.
std::shared_ptr<Bridge> CurrentBridgeShared() {
  auto& b = Slot();
  if (!b) b = MakeDesktopBridge();
  return b;
}

// The reference lasts only as long as something still owns the bridge; the shared pointer returned
// here is gone once the call ends. Hold CurrentBridgeShared() across code that may replace the
// bridge.
Bridge& CurrentBridge() { return *CurrentBridgeShared(); }

void SetBridge(std::shared_ptr<Bridge> bridge) { Slot() = std::move(bridge); }

DesktopAnswers& Desktop() {
  static DesktopAnswers answers;
  return answers;
}

void ResetForTests() {
  Slot() = nullptr;
  Desktop() = DesktopAnswers();
}

bool Permission::HasUserAuthorizedPermission(const std::string& permission) {
  return AndroidJavaClass(kPermissionClass).CallStatic<bool>("hasUserAuthorizedPermission", permission);
}

void Permission::RequestUserPermission(const std::string& permission) {
  AndroidJavaClass(kPermissionClass).CallStatic("requestUserPermission", permission);
}

// ---- values ----

namespace detail {

// A null AndroidJavaObject crosses as id 0.
Value Arg(const AndroidJavaObject& o) { return o.Id(); }

// Converts only where the value widens: an int is accepted as a long and a float as a double. The
// reverse raises ArgumentError, so a handler that returns int64_t fails a Call<int32_t>. For void,
// whatever came back is dropped.
template <class T>
T As(Value v, const std::string& what) {
  auto wrong = [&](const char* wanted) -> ArgumentError {
    return ArgumentError("Android bridge: " + what + " gave " + KindName(v) + ", not " + wanted);
  };
  if constexpr (std::is_void_v<T>) {
    return;
  } else if constexpr (std::is_same_v<T, AndroidJavaObject>) {
    // A handler that returns nothing gives a null object here, not an error; getSystemService uses
    // this for names it does not know.
    if (std::holds_alternative<std::monostate>(v)) return AndroidJavaObject();
    if (const ObjectId* id = std::get_if<ObjectId>(&v)) return AndroidJavaObject::Adopt(*id);
    throw wrong("an object");
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
    if (const int64_t* l = std::get_if<int64_t>(&v)) return *l;
    throw wrong("a long");
  } else if constexpr (std::is_same_v<T, double>) {
    if (const float* f = std::get_if<float>(&v)) return *f;
    if (const double* d = std::get_if<double>(&v)) return *d;
    throw wrong("a double");
  } else {
    if (const T* t = std::get_if<T>(&v)) return *t;
    // A default T wrapped in a Value supplies the name of the wanted type for the message.
    throw wrong(KindName(Value(T{})));
  }
}

// The header only declares As, so these are the result types that callers elsewhere can link
// against. A new type needs a line here as well as a place in Value.
template void As<void>(Value, const std::string&);
template bool As<bool>(Value, const std::string&);
template int32_t As<int32_t>(Value, const std::string&);
template int64_t As<int64_t>(Value, const std::string&);
template float As<float>(Value, const std::string&);
template double As<double>(Value, const std::string&);
template std::string As<std::string>(Value, const std::string&);
template AndroidJavaObject As<AndroidJavaObject>(Value, const std::string&);

}  // namespace detail

// ---- objects ----

AndroidJavaObject::Held::~Held() {
  // The weak pointer names the bridge that handed out the id, not the current one. Ids of
  // different bridges can be equal, so releasing on the current bridge could drop an unrelated
  // object. If the old bridge is gone there is nothing to release.
  if (auto b = bridge.lock()) b->Release(id);
}

AndroidJavaObject AndroidJavaObject::Adopt(ObjectId id) {
  AndroidJavaObject o;
  if (id.id != 0) {
    auto bridge = CurrentBridgeShared();
    o.held_ = std::make_shared<Held>();  // built in place: a copy would release on its own
    o.held_->id = id;
    // The name is stored at adoption, so ClassName() still works after the bridge has been
    // replaced.
    o.held_->className = bridge->ClassNameOf(id);
    o.held_->bridge = bridge;
  }
  return o;
}

const std::string& AndroidJavaObject::ClassName() const {
  static const std::string none;
  return held_ ? held_->className : none;
}

ObjectId AndroidJavaObject::Require(const std::string& member) const {
  if (!held_) throw NullReferenceError("Android bridge: " + member + " on a null object");
  return held_->id;
}

// ---- the scriptable bridge ----

ObjectId FakeAndroidBridge::Make(const std::string& className) {
  // Ids count up from 1 and are not reused after a release; 0 stays free to mean null.
  const int64_t id = next_++;
  objects_[id] = {className, {}};
  return {id};
}

std::string FakeAndroidBridge::ClassNameOf(ObjectId object) const {
  auto it = objects_.find(object.id);
  return it == objects_.end() ? std::string() : it->second.className;
}

// Replaces the member's handler with one that throws. Calls to it are still counted, because
// Dispatch counts before it runs the handler.
void FakeAndroidBridge::Fail(const std::string& classAndMember, const std::string& message) {
  handlers_[classAndMember] = [message, classAndMember](ObjectId, const std::vector<Value>&) -> Value {
    throw AndroidJavaException(message, "\tat " + classAndMember + "\n");
  };
}

int FakeAndroidBridge::Calls(const std::string& classAndMember) const {
  auto it = calls_.find(classAndMember);
  return it == calls_.end() ? 0 : it->second;
}

// Counts before the lookup, so a call that ends in Missing is counted too: two calls to an
// unscripted method throw twice and leave Calls at 2.
Value FakeAndroidBridge::Dispatch(const std::string& key, ObjectId self, const std::vector<Value>& args) {
  ++calls_[key];
  auto it = handlers_.find(key);
  if (it == handlers_.end()) Missing(key);
  return it->second(self, args);
}

ObjectId FakeAndroidBridge::New(const std::string& className, const std::vector<Value>& args) {
  const std::string key = className + ".<init>";
  // Checked before Make so that a missing constructor leaves no object behind. Unlike other
  // missing members it is not counted, since Dispatch is not reached.
  if (!handlers_.count(key)) Missing(key);
  const ObjectId self = Make(className);
  // The object exists before its constructor handler runs, because the handler sets fields on it.
  // If the handler throws, the caller gets no id to release, so it is released here; otherwise
  // LiveObjects would stay one too high.
  try {
    Dispatch(key, self, args);
  } catch (...) {
    Release(self);
    throw;
  }
  return self;
}

Value FakeAndroidBridge::CallStatic(const std::string& className, const std::string& method,
                                    const std::vector<Value>& args) {
  return Dispatch(className + "." + method, {}, args);
}

Value FakeAndroidBridge::GetStatic(const std::string& className, const std::string& field) {
  return Dispatch(className + "." + field, {}, {});
}

// The key uses the class the object was made with; base classes are not searched. A null or
// released id throws before anything is counted.
Value FakeAndroidBridge::Call(ObjectId object, const std::string& method, const std::vector<Value>& args) {
  auto it = objects_.find(object.id);
  if (it == objects_.end()) throw AndroidJavaException("java.lang.NullPointerException: " + method, "");
  return Dispatch(it->second.className + "." + method, object, args);
}

// The object's own fields win and such reads are not counted. Otherwise the read goes to the
// "Class.field" handler, which is how the activity's mPlayer is answered.
Value FakeAndroidBridge::Get(ObjectId object, const std::string& field) {
  auto it = objects_.find(object.id);
  if (it == objects_.end()) throw AndroidJavaException("java.lang.NullPointerException: " + field, "");
  auto f = it->second.fields.find(field);
  if (f != it->second.fields.end()) return f->second;
  return Dispatch(it->second.className + "." + field, object, {});
}

// ---- the desktop answers ----

namespace {

// Null when the argument is absent or is not a string, so handlers can test both cases at once.
const std::string* StringArg(const std::vector<Value>& args, size_t i) {
  return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

// Links two answers: getIdentifier hands this id out and getDimensionPixelSize accepts no other.
constexpr int32_t kStatusBarHeightId = 0x01050000;

// The answers to the device-information and storage calls.
void AddDeviceAnswers(FakeAndroidBridge& b) {
  FakeAndroidBridge* self = &b;
  using Args = const std::vector<Value>&;
  // Desktop() is read when the call comes, here and in the handlers below, so a changed setting
  // takes effect on a bridge already made.
  b.On("android.os.Build$VERSION.RELEASE", [](ObjectId, Args) -> Value { return Desktop().release; });
  const std::string gms = "com.google.android.gms.common.GoogleApiAvailability";
  b.On(gms + ".getInstance", [self, gms](ObjectId, Args) -> Value { return self->Make(gms); });
  b.On(gms + ".isGooglePlayServicesAvailable", [](ObjectId, Args) -> Value {
    return int32_t{Desktop().playServicesResult};
  });
  b.On("android.app.Activity.getSystemService", [self](ObjectId, Args args) -> Value {
    const std::string* name = StringArg(args, 0);
    if (name && *name == "phone") return self->Make("android.telephony.TelephonyManager");
    if (name && *name == "window") return self->Make("android.view.WindowManager");
    return {};
  });
  b.On("android.telephony.TelephonyManager.getNetworkType", [](ObjectId, Args) -> Value {
    return int32_t{Desktop().networkType};
  });
  b.On("android.view.WindowManager.getDefaultDisplay", [self](ObjectId, Args) -> Value {
    return self->Make("android.view.Display");
  });
  b.On("android.view.Display.getRotation", [](ObjectId, Args) -> Value {
    // The result counts quarter turns, so LandscapeLeft gives 1 for 90 degrees. An orientation not
    // listed falls through to 0.
    switch (Screen::Orientation()) {
      case ScreenOrientation::Portrait: return int32_t{0};
      case ScreenOrientation::LandscapeLeft: return int32_t{1};
      case ScreenOrientation::PortraitUpsideDown: return int32_t{2};
      case ScreenOrientation::LandscapeRight: return int32_t{3};
    }
    return int32_t{0};
  });
  b.On("android.app.Activity.getResources", [self](ObjectId, Args) -> Value {
    return self->Make("android.content.res.Resources");
  });
  b.On("android.content.res.Resources.getIdentifier", [](ObjectId, Args args) -> Value {
    const std::string *name = StringArg(args, 0), *type = StringArg(args, 1), *pkg = StringArg(args, 2);
    // All three strings must match. Anything else gives 0, the "not found" id, which
    // getDimensionPixelSize then refuses with an exception.
    const bool known = name && type && pkg && *name == "status_bar_height" && *type == "dimen" && *pkg == "android";
    return int32_t{known ? kStatusBarHeightId : 0};
  });
  b.On("android.content.res.Resources.getDimensionPixelSize", [](ObjectId, Args args) -> Value {
    const int32_t* id = args.size() == 1 ? std::get_if<int32_t>(&args[0]) : nullptr;
    if (!id || *id != kStatusBarHeightId)
      throw AndroidJavaException("android.content.res.Resources$NotFoundException: Resource ID", "");
    return int32_t{Desktop().statusBarHeight};
  });
  b.On("android.app.Activity.getIntent", [self](ObjectId, Args) -> Value {
    return self->Make("android.content.Intent");
  });
  b.On("android.content.Intent.getData", [self](ObjectId, Args) -> Value {
    auto data = LaunchIntent::Data();
    // Without a launch link the caller receives a null Uri and must test IsNull before calling
    // toString, which would throw NullReferenceError.
    if (!data) return {};
    const ObjectId uri = self->Make("android.net.Uri");
    self->SetField(uri, "text", *data);
    return uri;
  });
  b.On("android.net.Uri.toString", [self](ObjectId u, Args) -> Value { return self->Get(u, "text"); });
  b.On("android.os.Environment.getExternalStorageDirectory", [self](ObjectId, Args) -> Value {
    std::string root = Desktop().externalStorage;
    if (root.empty()) root = Application::PersistentDataPath() + "/sdcard";
    std::error_code ec;
    // The error_code overload reports a file system failure without throwing; the path is returned
    // either way.
    std::filesystem::create_directories(root, ec);
    const ObjectId f = self->Make("java.io.File");
    self->SetField(f, "path", root);
    return f;
  });
  b.On("java.io.File.getAbsolutePath", [self](ObjectId f, Args) -> Value { return self->Get(f, "path"); });
  b.On(std::string(kPermissionClass) + ".hasUserAuthorizedPermission", [](ObjectId, Args args) -> Value {
    const std::string* name = StringArg(args, 0);
    // Only the two storage permissions follow the setting; other names are reported as granted.
    const bool storage = name && (*name == kWriteExternalStorage || *name == "android.permission.READ_EXTERNAL_STORAGE");
    return storage ? Desktop().storagePermissionGranted : true;
  });
  b.On(std::string(kPermissionClass) + ".requestUserPermission", [](ObjectId, Args) -> Value { return {}; });
}

}  // namespace

std::shared_ptr<FakeAndroidBridge> MakeDesktopBridge() {
  auto b = std::make_shared<FakeAndroidBridge>();
  // The handlers are stored inside the bridge, so they capture a plain pointer. Capturing the
  // shared pointer would make the bridge own itself and never be destroyed.
  FakeAndroidBridge* self = b.get();
  // The player chain hands out new objects on each read, as the bridge would.
  b->On(std::string(kPlayerClass) + ".currentActivity", [self](ObjectId, const std::vector<Value>&) -> Value {
    return self->Make("android.app.Activity");
  });
  b->On("android.app.Activity.mPlayer", [self](ObjectId, const std::vector<Value>&) -> Value {
    return self->Make(kPlayerClass);
  });
  b->On(std::string(kPlayerClass) + ".getView", [self](ObjectId, const std::vector<Value>&) -> Value {
    return self->Make("android.view.View");
  });
  b->On("android.graphics.Rect.<init>", [self](ObjectId r, const std::vector<Value>&) -> Value {
    // Gives a new Rect its fields, so height() and width() are 0 until the view fills it. They
    // must be int32_t, as the reader below uses std::get<int32_t>.
    for (const char* f : {"left", "top", "right", "bottom"}) self->SetField(r, f, int32_t{0});
    return {};
  });
  b->On("android.view.View.getWindowVisibleDisplayFrame", [self](ObjectId, const std::vector<Value>& args) -> Value {
    // The Rect is an out parameter: its id arrives as the argument and its fields are written
    // through it. A released Rect has an empty class name and is refused too.
    const ObjectId* r = args.size() == 1 ? std::get_if<ObjectId>(&args[0]) : nullptr;
    if (!r || self->ClassNameOf(*r) != "android.graphics.Rect")
      throw AndroidJavaException("java.lang.IllegalArgumentException: getWindowVisibleDisplayFrame needs a Rect", "");
    self->SetField(*r, "left", int32_t{0});
    self->SetField(*r, "top", int32_t{0});
    self->SetField(*r, "right", int32_t{Screen::Width()});
    self->SetField(*r, "bottom", int32_t{Screen::Height()});
    return {};
  });
  auto field = [self](ObjectId o, const char* name) { return std::get<int32_t>(self->Get(o, name)); };
  b->On("android.graphics.Rect.height", [field](ObjectId r, const std::vector<Value>&) -> Value {
    // On a screen 1080 high, a filled Rect gives 1080 - 0 = 1080.
    return field(r, "bottom") - field(r, "top");
  });
  b->On("android.graphics.Rect.width", [field](ObjectId r, const std::vector<Value>&) -> Value {
    return field(r, "right") - field(r, "left");
  });
  b->On("android.os.Environment.getDataDirectory", [self](ObjectId, const std::vector<Value>&) -> Value {
    const ObjectId f = self->Make("java.io.File");
    self->SetField(f, "path", Application::PersistentDataPath());
    return f;
  });
  b->On("java.io.File.getPath", [self](ObjectId f, const std::vector<Value>&) -> Value { return self->Get(f, "path"); });
  b->On("android.os.StatFs.<init>", [self](ObjectId s, const std::vector<Value>& args) -> Value {
    const std::string* path = args.size() == 1 ? std::get_if<std::string>(&args[0]) : nullptr;
    struct statvfs fs {};
    // A throw here passes through New, which releases the half-made StatFs first.
    if (!path || ::statvfs(path->c_str(), &fs) != 0)
      throw AndroidJavaException("java.lang.IllegalArgumentException: Invalid path: " + (path ? *path : std::string()), "");
    // The sizes are taken once, at construction; a later reading needs a new StatFs. f_blocks is
    // counted in units of f_frsize, so those two belong together: 1,000,000 blocks of 4096 bytes
    // are 4,096,000,000 bytes, which is past the int32_t range and needs 64-bit arithmetic in the
    // caller.
    self->SetField(s, "blockCount", static_cast<int64_t>(fs.f_blocks));
    self->SetField(s, "blockSize", static_cast<int64_t>(fs.f_frsize));
    return {};
  });
  b->On("android.os.StatFs.getBlockCountLong", [self](ObjectId s, const std::vector<Value>&) -> Value {
    return self->Get(s, "blockCount");
  });
  b->On("android.os.StatFs.getBlockSizeLong", [self](ObjectId s, const std::vector<Value>&) -> Value {
    return self->Get(s, "blockSize");
  });
  AddDeviceAnswers(*b);
  return b;
}

}  // namespace engine::android
