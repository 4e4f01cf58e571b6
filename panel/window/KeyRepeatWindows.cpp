// Windows: a held key repeats as further presses with the repeat mark (WM_KEYDOWN with its previous
// state bit set), and no release comes until the key is let go, so a release is final as it comes.
#include "KeyRepeat.h"

namespace vorelin {

bool AskForDetectableAutoRepeat()
{
    return true;
}

std::vector<std::uint32_t> KeysDownNow()
{
    return {};
}

} // namespace vorelin
