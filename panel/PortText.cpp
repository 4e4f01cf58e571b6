// Conversion of the port number text.
#include "PortText.h"

#include <algorithm>
#include <limits>

namespace vorelin {
namespace {

// The ASCII white space only: an ideographic space around a number is taken for a typing slip
// the operator should see.
constexpr bool IsSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v';
}

constexpr bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

PortReading ParsePortNumber(QStringView text)
{
    using Kind = PortReading::Kind;
    while (!text.isEmpty() && IsSpace(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsSpace(text.back())) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        return {Kind::Empty};
    }

    bool negative = false;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }

    // Anything past 16 bits is out of range however many more digits follow; capping here keeps
    // a long pasted text from overflowing.
    constexpr long kCap = 100000;
    long whole = 0;
    bool anyDigit = false;
    while (!text.isEmpty() && IsDigit(text.front())) {
        whole = std::min(kCap, whole * 10 + (text.front().unicode() - u'0'));
        anyDigit = true;
        text = text.sliced(1);
    }
    bool fraction = false;
    if (!text.isEmpty() && text.front() == u'.') {
        text = text.sliced(1);
        while (!text.isEmpty() && IsDigit(text.front())) {
            fraction = fraction || text.front() != u'0';
            anyDigit = true;
            text = text.sliced(1);
        }
    }
    if (!anyDigit || !text.isEmpty()) {
        return {Kind::NotANumber};
    }

    const long value = negative ? -whole - (fraction ? 1 : 0) : whole;
    if (value < std::numeric_limits<PortNumber>::min() || value > std::numeric_limits<PortNumber>::max()) {
        return {Kind::OutOfRange};
    }
    return {Kind::Number, static_cast<PortNumber>(value)};
}

} // namespace vorelin
