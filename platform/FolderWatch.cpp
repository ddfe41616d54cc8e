#include "FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace varnholt {

namespace {
constexpr uint32_t kWatchedChanges = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF |
                                     IN_MOVE_SELF;
} // namespace

TFolderWatch::TFolderWatch(const std::string& Folder) {
    FHandle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FHandle >= 0 && ::inotify_add_watch(FHandle, Folder.c_str(), kWatchedChanges) < 0) {
        ::close(FHandle);
        FHandle = -1;
    }
}

TFolderWatch::~TFolderWatch() {
    if (FHandle >= 0)
        ::close(FHandle);
}

bool TFolderWatch::TakeChanges() {
    if (FHandle < 0)
        return false;
    // What changed is not looked at: the window looks at every file again.
    alignas(inotify_event) char Events[16 * 1024];
    bool Any = false;
    for (;;) {
        const ssize_t Got = ::read(FHandle, Events, sizeof Events);
        if (Got > 0) {
            Any = true;
            continue;
        }
        if (Got < 0 && errno == EINTR)
            continue;
        return Any; // nothing more waiting (EAGAIN), or the watch is gone
    }
}

} // namespace varnholt
