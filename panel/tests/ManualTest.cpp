// The manual page's keyboard section against the control table: every key that presses a button is there.
#include "Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#ifndef VORELIN_MANUAL
#error "VORELIN_MANUAL must name data/vorelin.1"
#endif

namespace vorelin {
namespace {

// The tag line of each item under .SH KEYBOARD, with troff's escaped minus as a plain "-".
std::vector<std::string> KeyboardItems()
{
    std::ifstream manual(VORELIN_MANUAL);
    std::vector<std::string> items;
    std::string line;
    bool inSection = false;
    bool tagNext = false;
    while (std::getline(manual, line)) {
        if (line.starts_with(".SH")) {
            inSection = line == ".SH KEYBOARD";
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (tagNext) {
            for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
                line.erase(at, 1);
            }
            items.push_back(line);
        }
        tagNext = line == ".TP";
    }
    return items;
}

TEST(Manual, NamesEveryKeyOfEveryButtonTogether)
{
    const std::vector<std::string> items = KeyboardItems();
    ASSERT_FALSE(items.empty()) << "no .SH KEYBOARD items in " << VORELIN_MANUAL;
    for (const Control& control : kControls) {
        std::vector<std::string> keys;
        for (const ControlKey& key : control.keys) {
            if (key.code != 0) {
                keys.emplace_back(key.name);
            }
        }
        if (keys.empty() || control.does.role == Role::Led) {
            continue; // the LED keys are one item, "1 to 8"
        }
        const bool named = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
            return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
                // A key stands alone among the words of the item's tag.
                for (std::size_t at = item.find(key); at != std::string::npos; at = item.find(key, at + 1)) {
                    const bool before = at == 0 || item[at - 1] == ' ' || item[at - 1] == '"';
                    const std::size_t end = at + key.size();
                    const bool after = end == item.size() || item[end] == ' ' || item[end] == '"';
                    if (before && after) {
                        return true;
                    }
                }
                return false;
            });
        });
        EXPECT_TRUE(named) << "the manual's KEYBOARD section has no item for " << control.name << "'s keys";
    }
}

} // namespace
} // namespace vorelin
