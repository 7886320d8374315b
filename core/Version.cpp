// The game library's version text, shown by the runner.
namespace KXW {
const char* LibraryVersion() { return "0.1.0"; }
}  // namespace KXW
