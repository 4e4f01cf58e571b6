// Tells when the system's set of input devices may have changed, from the system's own notifications:
// nothing runs, and nothing wakes the panel, while no device comes or goes.
#pragma once

#include <functional>
#include <memory>

class QObject;

namespace vorelin {

class DeviceWatch {
public:
    // `changed` runs on the thread of `context`, in its event loop.
    DeviceWatch(QObject& context, std::function<void()> changed);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

} // namespace vorelin
