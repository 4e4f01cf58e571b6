// libFuzzer target: the port text conversion and the key rule on arbitrary input.
#include "PortText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsPlainDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto number = vorelin::ParsePortNumber(text);

    // A result always reads back as itself when written plainly.
    if (number && vorelin::ParsePortNumber(std::to_string(*number)) != number) {
        std::abort();
    }
    // Plain digits convert exactly, whatever leading zeros they carry.
    if (IsPlainDecimal(text)) {
        const long value = std::strtol(std::string(text).c_str(), nullptr, 10);
        if ((value <= 32767) != number.has_value() || (number && *number != value)) {
            std::abort();
        }
    }
    // The key rule either keeps a code or discards it, and keeps only Backspace and digits.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto code = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        const char16_t kept = vorelin::FilterPortKey(code);
        const bool allowed = code == u'\b' || (code >= u'0' && code <= u'9');
        if (kept != (allowed ? code : u'\0')) {
            std::abort();
        }
    }
    return 0;
}
