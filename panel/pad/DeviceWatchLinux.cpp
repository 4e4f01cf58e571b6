// Linux: a pad's device node coming or going in /dev/input, seen through inotify.
#include "DeviceWatch.h"

#include "GameDevices.h"
#include "SdlLibrary.h"

#include <QFileSystemWatcher>
#include <QString>

#include <dlfcn.h>

#include <climits>

#include <utility>

namespace vorelin {

struct DeviceWatch::Watch {
    QFileSystemWatcher watcher{QStringList{QStringLiteral("/dev/input")}};
};

DeviceWatch::DeviceWatch(QObject& context, std::function<void()> changed)
    : watch_(std::make_unique<Watch>())
{
    QObject::connect(&watch_->watcher, &QFileSystemWatcher::directoryChanged, &context,
        [changed = std::move(changed)](const QString&) { changed(); });
}

DeviceWatch::~DeviceWatch() = default;

bool PadMayBeAttached()
{
    // Only a program that has SDL already can have made a pad of its own.
    // The kernel prints its bitmaps in longs, which are the program's own on Linux.
    return SdlInProgram() || ListsGameDevice(QStringLiteral("/sys/class/input"), sizeof(long) * CHAR_BIT);
}

bool SdlInProgram()
{
    void* sdl = ::dlopen(kSdlLibraryFile, RTLD_LAZY | RTLD_NOLOAD);
    if (sdl == nullptr) {
        return false;
    }
    ::dlclose(sdl);
    return true;
}

} // namespace vorelin
