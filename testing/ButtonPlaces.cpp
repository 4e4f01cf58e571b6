// Prints the panel's button table for scripts: one line per control, "name x y byte" in window pixels.
#include "PanelButtons.h"

#include <cstdio>

namespace {

void Print(const vorelin::testing::PanelButton& button)
{
    if (button.byte == vorelin::testing::kNoByte) {
        std::printf("%s %d %d -\n", button.name, button.CentreX(), button.CentreY());
    } else {
        std::printf("%s %d %d 0x%02x\n", button.name, button.CentreX(), button.CentreY(),
            static_cast<unsigned>(static_cast<unsigned char>(button.byte)));
    }
}

} // namespace

int main()
{
    Print(vorelin::testing::kPortBox);
    Print(vorelin::testing::kConnectButton);
    for (const auto& button : vorelin::testing::kSendingButtons) {
        Print(button);
    }
    Print(vorelin::testing::kEndButton);
    return 0;
}
