// Game devices told apart from keyboards and mice by the buttons the kernel says they have.
#include "GameDevices.h"

#include <QDir>
#include <QFile>

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorelin {
namespace {

// From <linux/input-event-codes.h>: BTN_JOYSTICK (0x120) up to BTN_THUMBR (0x13e), which takes in
// BTN_GAMEPAD's south, east and shoulders; BTN_TRIGGER_HAPPY1 (0x2c0) to BTN_TRIGGER_HAPPY40, where
// the kernel puts the buttons of a pad with more than it has names for.
constexpr std::array<std::pair<int, int>, 2> kGameButtons{{{0x120, 0x13e}, {0x2c0, 0x2e7}}};

} // namespace

bool HasGameButtons(std::string_view keyBitmap, int bitsPerWord)
{
    std::vector<std::uint64_t> words; // the highest first, as printed
    while (!keyBitmap.empty()) {
        const auto start = keyBitmap.find_first_not_of(" \n");
        if (start == std::string_view::npos) {
            break;
        }
        keyBitmap.remove_prefix(start);
        std::uint64_t word = 0;
        const auto [end, error] = std::from_chars(keyBitmap.data(), keyBitmap.data() + keyBitmap.size(), word, 16);
        if (error != std::errc{}) {
            return false;
        }
        words.push_back(word);
        keyBitmap.remove_prefix(static_cast<std::size_t>(end - keyBitmap.data()));
    }
    const auto bit = [&](int code) {
        const auto index = static_cast<std::size_t>(code / bitsPerWord);
        return index < words.size() && ((words[words.size() - 1 - index] >> (code % bitsPerWord)) & 1U) != 0;
    };
    for (const auto& [first, last] : kGameButtons) {
        for (int code = first; code <= last; ++code) {
            if (bit(code)) {
                return true;
            }
        }
    }
    return false;
}

bool ListsGameDevice(const QString& classInput, int bitsPerWord)
{
    const QDir dir(classInput);
    if (!dir.entryList({QStringLiteral("js*")}, QDir::Dirs | QDir::System).isEmpty()) {
        return true;
    }
    for (const QString& device : dir.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System)) {
        QFile keys(dir.filePath(device + QStringLiteral("/device/capabilities/key")));
        if (keys.open(QIODevice::ReadOnly)) {
            const QByteArray bitmap = keys.readAll();
            if (HasGameButtons({bitmap.constData(), static_cast<std::size_t>(bitmap.size())}, bitsPerWord)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vorelin
