// The lock watch on Windows: nothing to watch, the system keeps a port to one program by itself.
#include "LockWatch.h"

namespace vorelin {

LockWatch::LockWatch(QObject* parent)
    : QObject(parent)
{
}

LockWatch::~LockWatch() = default;

void LockWatch::Watch(const QString& /*lockFile*/, qintptr /*port*/) { }

void LockWatch::Stop() { }

// No process outlives the panel here to send the stop; the system only closes the port.
void LockWatch::SetHolding(bool holding)
{
    holding_ = holding;
}

} // namespace vorelin
