// The panel's actions: each a short straight sequence whose order the operator can see.
#include "PanelController.h"

#include "BoardLink.h"
#include "PortText.h"

#include <array>
#include <utility>

namespace vorelin {
namespace {

constexpr std::array<std::pair<DriveButton, BoardCommand>, 7> kDriveCommands{{
    {DriveButton::GO, BoardCommand::Forward},
    {DriveButton::Back, BoardCommand::Reverse},
    {DriveButton::Stop, BoardCommand::Halt},
    {DriveButton::Left_Big, BoardCommand::LeftBig},
    {DriveButton::Left_Small, BoardCommand::LeftSmall},
    {DriveButton::Right_Big, BoardCommand::RightBig},
    {DriveButton::Right_Small, BoardCommand::RightSmall},
}};

constexpr BoardCommand DriveCommand(DriveButton button)
{
    for (const auto& [each, command] : kDriveCommands) {
        if (each == button) {
            return command;
        }
    }
    return BoardCommand::Halt; // unreachable: every button has a row
}

// The operator's own text, shortened and with control characters made visible, so that a long
// or odd paste cannot swamp the message that quotes it.
std::string Quote(const std::string& text)
{
    constexpr std::size_t kMaxCharacters = 20;
    std::string quoted;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool starts = (byte & 0xC0) != 0x80;
        if (starts && ++characters > kMaxCharacters) {
            return quoted + "…";
        }
        if (byte < 0x20 || byte == 0x7F) {
            quoted += "\xEF\xBF\xBD";
        } else {
            quoted += text[i];
        }
    }
    return quoted;
}

} // namespace

PanelController::PanelController(PanelView& view, BoardLink& link)
    : view_(view)
    , link_(link)
{
    link_.SetPortLostHandler([this](const LinkError& error) { Report(error); });
}

PanelController::~PanelController()
{
    // The serial control may outlive the controller; it must not call back into a dead one.
    link_.SetPortLostHandler({});
}

void PanelController::StartUp()
{
    try {
        link_.Configure();
    } catch (const LinkError& error) {
        Report(error);
    }
}

void PanelController::Drive(DriveButton button)
{
    const BoardCommand command = DriveCommand(button);
    ShowThenSend(PanelLabel::Houkou, std::string(CommandInfo(command).meaning), command);
}

void PanelController::LightLed(int n)
{
    ShowThenSend(PanelLabel::LEDNumber, view_.ButtonCaption(n), LedCommand(n));
}

void PanelController::Speed(SpeedButton button)
{
    try {
        link_.Send(button == SpeedButton::Speed_Up ? BoardCommand::SpeedUp : BoardCommand::SpeedDown);
        view_.SetCaption(PanelLabel::PWM_Value, link_.ReadPending());
    } catch (const LinkError& error) {
        Report(error);
    }
}

void PanelController::Connect()
{
    try {
        link_.ClosePort();
    } catch (const LinkError& error) {
        Report(error);
        return;
    }
    // From here on a failure leaves the port closed, and the status line must say so.
    const std::string text = view_.PortText();
    const auto number = ParsePortNumber(text);
    if (!number) {
        ReportNoPort("「" + Quote(text) + "」はポート番号として読めません。1 から 255 までの番号を半角数字で入れて"
            + "「通信開始」を押してください。");
        return;
    }
    try {
        link_.SelectPort(*number);
        view_.SetCaption(PanelLabel::Label12, std::string(kPortLinePrefix) + std::to_string(*number));
        link_.OpenPort();
    } catch (const LinkError& error) {
        ReportNoPort(error.what());
    }
}

void PanelController::Exit()
{
    try {
        link_.ClosePort();
    } catch (const LinkError& error) {
        Report(error);
        return;
    }
    view_.EndProgram();
}

char16_t PanelController::KeyPress(char16_t code)
{
    return FilterPortKey(code);
}

void PanelController::ShowThenSend(PanelLabel label, const std::string& text, BoardCommand command)
{
    // The label changes first, and keeps its new text when the send fails.
    view_.SetCaption(label, text);
    try {
        link_.Send(command);
    } catch (const LinkError& error) {
        Report(error);
    }
}

void PanelController::Report(const LinkError& error)
{
    if (error.failure() == LinkFailure::Lost) {
        ReportNoPort(error.what());
    } else {
        view_.ShowFailure(error.what());
    }
}

void PanelController::ReportNoPort(const std::string& message)
{
    view_.SetCaption(PanelLabel::Label12, std::string(kNoPortText));
    view_.ShowFailure(message);
}

} // namespace vorelin
