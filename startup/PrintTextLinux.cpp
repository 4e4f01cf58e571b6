// Linux: the standard streams, in the locale's encoding.
#include "PrintText.h"

#include <cstdio>

namespace vorelin {

bool PrintText(const QString& text, TextStream stream)
{
    std::FILE* file = stream == TextStream::Out ? stdout : stderr;
    return std::fputs(text.toLocal8Bit().constData(), file) >= 0 && std::fflush(file) == 0;
}

} // namespace vorelin
