// Windows: the WM_DEVICECHANGE that the system broadcasts to every top-level window when a device
// comes or goes.
#include "DeviceWatch.h"

#include "GameDevices.h"
#include "SdlLibrary.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <windows.h>

#include <utility>

namespace vorelin {

struct DeviceWatch::Watch : QAbstractNativeEventFilter {
    Watch(QObject& context_, std::function<void()> changed_)
        : context(&context_)
        , changed(std::move(changed_))
    {
    }

    bool nativeEventFilter(const QByteArray& /*eventType*/, void* message, qintptr* /*result*/) override
    {
        if (static_cast<const MSG*>(message)->message == WM_DEVICECHANGE && context) {
            // After the message: SDL finds the device in its own message handling of it.
            QMetaObject::invokeMethod(context, changed, Qt::QueuedConnection);
        }
        return false;
    }

    QPointer<QObject> context;
    std::function<void()> changed;
};

DeviceWatch::DeviceWatch(QObject& context, std::function<void()> changed)
    : watch_(std::make_unique<Watch>(context, std::move(changed)))
{
    QCoreApplication::instance()->installNativeEventFilter(watch_.get());
}

DeviceWatch::~DeviceWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(watch_.get());
    }
}

// SDL finds the system's pads through several interfaces (XInput, DirectInput, raw input, WGI): none
// tells more cheaply than SDL whether one is there. Loaded after the first frame, it costs no start-up.
bool PadMayBeAttached()
{
    return true;
}

bool SdlInProgram()
{
    return GetModuleHandleA(kSdlLibraryFile) != nullptr;
}

} // namespace vorelin
