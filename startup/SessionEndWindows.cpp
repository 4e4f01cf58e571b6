// Windows sends a window program no SIGINT, SIGTERM or SIGHUP, and no other program can take its
// window away behind Qt's back: ending from outside arrives as an ordinary close.
#include "SessionEnd.h"

#include <QWidget>

namespace vorelin {

class SessionEnd::Watch { };

SessionEnd::SessionEnd(QWidget& /*window*/, QObject* parent)
    : QObject(parent)
    , watch_(nullptr)
{
}

SessionEnd::~SessionEnd() = default;

} // namespace vorelin
