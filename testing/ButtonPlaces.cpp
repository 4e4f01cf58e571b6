// Prints where the window has each control that scripts press: "name x y byte" in window pixels, one line
// each; the places from the control table, the bytes from the tests' own table ("-": sends none).
#include "Controls.h"
#include "PanelButtons.h"

#include <cstdio>
#include <string_view>

namespace {

using vorelin::testing::kSendingButtons;

const vorelin::testing::PanelButton* ExpectedOf(std::string_view name)
{
    for (const auto& button : kSendingButtons) {
        if (name == button.name) {
            return &button;
        }
    }
    return nullptr;
}

void Print(const vorelin::Control& control, const char* byte)
{
    std::printf("%.*s %d %d %s\n", static_cast<int>(control.name.size()), control.name.data(), control.place.CentreX(),
        control.place.CentreY(), byte);
}

} // namespace

int main()
{
    using vorelin::Role;
    int status = 0;
    // The sending buttons in the order of the tests' table, so that a script pressing them in turn
    // expects each byte once; then everything else that takes a press.
    for (const auto& button : kSendingButtons) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned>(static_cast<unsigned char>(button.byte)));
        Print(vorelin::ControlNamed(button.name), byte);
    }
    for (const vorelin::Control& control : vorelin::kControls) {
        const bool sends =
            control.does.role == Role::Drive || control.does.role == Role::Led || control.does.role == Role::Speed;
        if (sends && ExpectedOf(control.name) == nullptr) {
            std::fprintf(stderr, "vorelin_button_places: %.*s sends, but the tests expect no byte of it\n",
                static_cast<int>(control.name.size()), control.name.data());
            status = 1;
        } else if (!sends && control.kind != vorelin::ControlKind::Label) {
            Print(control, "-");
        }
    }
    return status;
}
