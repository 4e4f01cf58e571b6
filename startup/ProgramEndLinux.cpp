// Linux: the event loop ends; main's objects are destroyed in order after it.
#include "ProgramEnd.h"

#include <QCoreApplication>

namespace vorelin {

void EndAfterProgram()
{
    QCoreApplication::quit();
}

} // namespace vorelin
