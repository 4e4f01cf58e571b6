// The port number box: which typed keys it takes, and how its text becomes a port number.
#pragma once

#include "BoardCommand.h"

#include <optional>
#include <string_view>

namespace vorelin {

// Returns the code to let through, or 0 to discard the key: Backspace and "0" to "9" pass.
[[nodiscard]] constexpr char16_t FilterPortKey(char16_t code)
{
    return code == u'\b' || (code >= u'0' && code <= u'9') ? code : u'\0';
}

// A decimal number, rounded down, that fits 16 bits. Surrounding white space and one sign are
// allowed for pasted text; an exponent or anything else is no number.
[[nodiscard]] std::optional<PortNumber> ParsePortNumber(std::string_view text);

} // namespace vorelin
