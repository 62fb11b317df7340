// Process-wide start-up of the driver library.
//
// Objects the whole library shares (driver managers, the timer service,
// socket lists) are created on first use; nothing needs to run here yet.
namespace {
struct LibraryInit {
    LibraryInit() = default;
};
const LibraryInit g_libraryInit;
}  // namespace
