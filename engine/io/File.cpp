/*
 * Reads, replaces, appends and lists files through POSIX calls and std::filesystem, turning
 * failures into exceptions that name the path. Whole-file writes meet in WriteReplacing, which
 * fills a registered temporary file, flushes it and renames it over the target. The registry of
 * names in flight lets the sweep for leftovers tell a temporary of this process still being
 * written from one that a dead process left. Appends go straight to the target through AppendFile,
 * whose mutex orders its users.
 */
#include "engine/io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "engine/io/Path.h"
#include "engine/io/TextDecoding.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw IoError(what + " " + path + ": " + std::strerror(err));
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::error_code& ec) {
  throw IoError(what + " " + path + ": " + ec.message());
}

// Sole owner of a descriptor, closing it on every way out, exceptions included. A negative one
// from a failed open is accepted, so the caller can test get() afterwards.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes and reports the result, so a failed close counts as a failed write.
  int Close() {
    int r = ::close(fd_);
    // Forgotten whatever close returned, so the destructor cannot close a number that another
    // thread may have been given since.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Writes all of it; returns errno on failure, 0 on success.
int WriteFully(int fd, const char* data, size_t size) {
  // A write may take only part: of 10 bytes it may take 4, and the next turn offers the other 6. A
  // size of 0 makes no call and succeeds.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// The rename changes the folder's entry, not the file's bytes, so the folder needs its own fsync
// to make the new name last through a crash.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename stands; only its durability is less sure
  ::fsync(fd);
  ::close(fd);
}

// TempFile builds names with this mark and TempOwner parses them, so the two must change together.
constexpr std::string_view kTempMark = ".tmp-";

// This process's temporaries being written, and the folders already swept.
struct Temporaries {
  std::mutex lock;
  std::set<std::string> inFlight;  // by file name: the counter makes each unique
  std::set<std::string> swept;
};

Temporaries& Temps() {
  static auto* t = new Temporaries();  // never destroyed: writers may run during exit
  return *t;
}

// A temporary of this process, named and registered as being written.
class TempFile {
 public:
  explicit TempFile(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    name_ = path;
    name_ += kTempMark;
    name_ += std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const std::string folder = Path::DirectoryName(path);
    // The name is registered before its file exists, so no sweep can take the file for a leftover.
    // The sweep itself runs outside the block because it takes the same lock, which is not
    // recursive.
    bool sweep;
    {
      std::lock_guard lock(Temps().lock);
      Temps().inFlight.insert(Path::FileName(name_));
      // insert reports true only the first time, so each folder spelling is swept once per
      // process.
      sweep = Temps().swept.insert(folder.empty() ? "." : folder).second;
    }
    if (sweep) File::RemoveStaleTemporaries(folder.empty() ? "." : folder);
  }
  ~TempFile() {
    std::lock_guard lock(Temps().lock);
    Temps().inFlight.erase(Path::FileName(name_));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The writer's process id of a temporary's name, or 0 when it is none.
pid_t TempOwner(const std::string& name) {
  // The last mark counts, as the target's own name may hold one. "save.json.tmp-4321-7" gives
  // 4321, while "save.json.tmp-4321" has no counter and gives 0.
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string::npos) return 0;
  const size_t dash = name.find('-', mark + kTempMark.size());
  if (dash == std::string::npos || dash + 1 == name.size()) return 0;
  auto digits = [](std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit); };
  const std::string_view pid(name.data() + mark + kTempMark.size(), dash - mark - kTempMark.size());
  // At most 9 digits keep the number below 1,000,000,000, so neither the conversion nor a 32-bit
  // pid_t can overflow.
  if (!digits(pid) || !digits(std::string_view(name).substr(dash + 1)) || pid.size() > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Signal 0 delivers nothing and only checks for the process; EPERM means it exists but belongs to
// someone else.
bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Making or renaming the temporary file failed: a full disk is a failed write
// like one during the bytes, anything else means the file cannot be opened.
[[noreturn]] void FailToPlace(const std::string& path, int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO) Fail("cannot write", path, err);
  throw FileOpenError("cannot replace " + path + ": " + std::strerror(err));
}

void WriteReplacing(const std::string& path, std::span<const uint8_t> prefix, std::span<const uint8_t> bytes,
                    FileAccess access) {
  // Declared before the descriptor and so destroyed after it: the name stays registered until the
  // file is renamed or removed.
  const TempFile tempFile(path);
  const std::string& temp = tempFile.name();
  // The mode is the new file's from its creation on: the rename keeps it.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
  // O_EXCL refuses a name that already exists instead of writing into that file.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) FailToPlace(path, errno);
  int err = WriteFully(fd.get(), reinterpret_cast<const char*>(prefix.data()), prefix.size());
  if (!err) err = WriteFully(fd.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Flushed before the rename; otherwise a crash could leave the target's name on a file whose
  // bytes never reached the disk.
  if (!err && ::fsync(fd.get()) != 0) err = errno;
  // Closed in every case, but an earlier error is kept, since it is the cause.
  if (fd.Close() != 0 && !err) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    Fail("cannot write", path, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // Saved first, as unlink may overwrite errno.
    err = errno;
    ::unlink(temp.c_str());
    FailToPlace(path, err);
  }
  SyncFolder(Path::DirectoryName(path));
}

std::vector<std::string> List(const std::string& path, bool wantFolders) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) Fail("cannot list", path, ec);
  std::vector<std::string> names;
  for (const auto& entry : it) {
    // Links are followed. An entry whose type cannot be read counts as neither kind and is left
    // out, as are sockets and devices.
    bool isFolder = entry.is_directory(ec);
    bool isFile = !isFolder && entry.is_regular_file(ec);
    if (wantFolders ? isFolder : isFile) names.push_back(entry.path().filename().string());
  }
  // The iterator promises no order. Names compare byte by byte, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  for (auto& n : names) n = Path::Combine(path, n);
  return names;
}

}  // namespace

bool File::Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Bytes File::ReadAllBytes(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) Fail("cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail("cannot read", path, errno);
  // Opening a folder for reading succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) Fail("cannot read", path, EISDIR);
  Bytes out;
  // The size is only a hint for the reservation. The loop reads until the end, so a file that
  // grows, or reports size 0 as those in /proc do, is still read whole.
  out.reserve(static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read", path, errno);
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

std::string File::ReadAllText(const std::string& path) { return TextDecoding::Decode(ReadAllBytes(path)); }

void File::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes, FileAccess access) {
  WriteReplacing(path, {}, bytes, access);
}

size_t File::RemoveStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that cannot be opened counts as nothing to remove, so the write that started the
  // sweep goes on and reports its own error.
  if (ec) return 0;
  const pid_t self = ::getpid();
  size_t removed = 0;
  for (const auto& entry : it) {
    const std::string name = entry.path().string();
    const std::string fileName = entry.path().filename().string();
    const pid_t owner = TempOwner(fileName);
    if (owner <= 0 || !entry.is_regular_file(ec)) continue;
    if (owner == self) {
      // Ours and not being written: left by an earlier process with our id.
      std::lock_guard lock(Temps().lock);
      if (Temps().inFlight.count(fileName)) continue;
    } else if (ProcessAlive(owner)) {
      continue;
    }
    // Only files really removed are counted; one that cannot be removed is passed over.
    if (::unlink(name.c_str()) == 0) ++removed;
  }
  return removed;
}

void File::WriteAllText(const std::string& path, std::string_view text, bool withBom, FileAccess access) {
  std::span<const uint8_t> bom;
  // Handed on as the prefix, so the mark and the text need not be joined in a new buffer.
  if (withBom) bom = TextDecoding::kUtf8Bom;
  WriteReplacing(path, bom, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, access);
}

void File::AppendAllText(const std::string& path, std::string_view text) {
  AppendFile file(path);
  file.Append(text);
  file.Close();
}

void File::Delete(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("cannot delete", path, errno);
}

void File::Move(const std::string& from, const std::string& to) {
  // A rename cannot cross file systems; such a move fails and leaves the source where it is.
  if (::rename(from.c_str(), to.c_str()) != 0) Fail("cannot move", from + " to " + to, errno);
}

int64_t File::Size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail("cannot stat", path, errno);
  return st.st_size;
}

bool Directory::Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Directory::Create(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // A file already at the path may leave ec clear, so the folder is checked for as well, and a
  // reason is supplied when ec has none.
  if (ec || !Exists(path)) Fail("cannot create folder", path, ec ? ec : std::make_error_code(std::errc::not_a_directory));
}

std::vector<std::string> Directory::GetFiles(const std::string& path) { return List(path, false); }

std::vector<std::string> Directory::GetDirectories(const std::string& path) { return List(path, true); }

void Directory::Delete(const std::string& path, bool recursive) {
  std::error_code ec;
  if (recursive) {
    fs::remove_all(path, ec);
  } else {
    // Without recursive a folder that still has entries is an error and stays.
    fs::remove(path, ec);
  }
  if (ec && ec != std::errc::no_such_file_or_directory) Fail("cannot delete folder", path, ec);
}

AppendFile::AppendFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail("cannot open for appending", path, errno);
}

AppendFile::~AppendFile() { Close(); }

// The lock is held through all the writes, so threads sharing this object cannot slip in between
// the parts of a short write, nor can Close take the descriptor away meanwhile.
void AppendFile::Append(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) throw IoError("cannot append to " + path_ + ": the file is closed");
  // O_APPEND makes each write land whole at the end; a short write (disk full)
  // is completed by a further write, which is then the only place a split can occur.
  int err = WriteFully(fd_, text.data(), text.size());
  if (err) Fail("cannot append to", path_, err);
}

// Waits for a running Append and may be called again: the -1 makes later calls do nothing and
// later appends throw.
void AppendFile::Close() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// True only for the moment of the call, as another thread may close the file right after.
bool AppendFile::IsOpen() const {
  std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

}  // namespace engine
