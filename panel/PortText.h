// The port number box: which typed keys it takes, and how its text becomes a port number.
#pragma once

#include "BoardCommand.h"

#include <QStringView>

namespace vorelin {

// Returns the code to let through, or 0 to discard the key: Backspace and "0" to "9" pass.
[[nodiscard]] constexpr char16_t FilterPortKey(char16_t code)
{
    return code == u'\b' || (code >= u'0' && code <= u'9') ? code : u'\0';
}

// What the port text says.
struct PortReading {
    enum class Kind {
        Number,
        OutOfRange, // written as a number, but one that does not fit 16 bits
        NotANumber,
        Empty, // nothing but white space
    };
    Kind kind;
    PortNumber number = 0; // for Number only

    friend bool operator==(const PortReading&, const PortReading&) = default;
};

// A decimal number, rounded down, that fits 16 bits. Surrounding white space and one sign are
// allowed for pasted text; an exponent or anything else is no number.
[[nodiscard]] PortReading ParsePortNumber(QStringView text);

} // namespace vorelin
