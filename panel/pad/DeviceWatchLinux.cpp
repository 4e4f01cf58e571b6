// Linux: a pad's device node coming or going in /dev/input, seen through inotify.
#include "DeviceWatch.h"

#include <QFileSystemWatcher>
#include <QString>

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

} // namespace vorelin
