// Windows: Qt's fonts come from the system's font list, which needs no reading ahead.
#include "FontsAhead.h"

namespace vorelin {

class FontsAhead::Reader { };

FontsAhead::FontsAhead() = default;

FontsAhead::~FontsAhead() = default;

void FontsAhead::Wait()
{
}

} // namespace vorelin
