// The panel's actions: each a short straight sequence whose order the operator can see.
#include "PanelController.h"

#include "BoardLink.h"
#include "Controls.h"
#include "Messages.h"
#include "PortText.h"

#include <utility>

namespace vorelin {

PanelController::PanelController(PanelView& view, BoardLink& link)
    : view_(view)
    , link_(link)
{
    link_.SetPortLostHandler([this](const LinkError& error) {
        if (lineListener_) {
            lineListener_(LineChange::Lost, static_cast<PortNumber>(error.facts().port));
        }
        Report(error);
    });
    // The same board came back by itself: the status line says again where the panel is connected,
    // and then the message that told of the loss goes, so that what it leaves in view is the new line.
    link_.SetPortBackHandler([this](PortNumber number) {
        if (lineListener_) {
            lineListener_(LineChange::Back, number);
        }
        view_.SetCaption(PanelLabel::Status, PortStatus(number));
        view_.WithdrawFailure();
    });
}

PanelController::~PanelController()
{
    // The serial control may outlive the controller; it must not call back into a dead one.
    link_.SetPortLostHandler({});
    link_.SetPortBackHandler({});
}

void PanelController::StartUp()
{
    try {
        link_.Configure();
    } catch (const LinkError& error) {
        Report(error);
    }
}

bool PanelController::Perform(const Does& does)
{
    switch (does.role) {
    case Role::Drive:
        return Drive(does.command);
    case Role::Led:
        return LightLed(LedNumberOf(does.command));
    case Role::Speed:
        return Speed(does.command);
    case Role::Connect:
        Connect();
        break;
    case Role::Exit:
        Exit();
        break;
    case Role::Text:
    case Role::Shows:
    case Role::PortText:
        break;
    }
    return false;
}

bool PanelController::Drive(BoardCommand command)
{
    const QString direction = DirectionCaption(command);
    return !direction.isEmpty() && ShowThenSend(PanelLabel::Direction, direction, command);
}

bool PanelController::LightLed(int n)
{
    return ShowThenSend(PanelLabel::Led, view_.ButtonCaption(n), LedCommand(n));
}

bool PanelController::Speed(BoardCommand command)
{
    if (!ReadsBack(command)) {
        return false;
    }
    bool sent = false;
    try {
        link_.Send(command);
        sent = true;
        Sent();
        const QString reply = link_.ReadPending();
        view_.SetCaption(PanelLabel::Speed, reply);
        if (speedShownListener_) {
            speedShownListener_(reply);
        }
    } catch (const LinkError& error) {
        Report(error);
    }
    return sent;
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
    const QString text = view_.PortText();
    const PortReading reading = ParsePortNumber(text);
    if (reading.kind != PortReading::Kind::Number) {
        ShowNoPort(PortTextMessage(reading, text));
        return;
    }
    try {
        link_.SelectPort(reading.number);
        view_.SetCaption(PanelLabel::Status, PortStatus(reading.number));
        link_.OpenPort();
    } catch (const LinkError& error) {
        ReportNoPort(error);
        return;
    }
    if (lineListener_) {
        lineListener_(LineChange::Connected, reading.number);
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

void PanelController::SetLineListener(std::function<void(LineChange, PortNumber)> listener)
{
    lineListener_ = std::move(listener);
}

void PanelController::SetSentListener(std::function<void()> listener)
{
    sentListener_ = std::move(listener);
}

void PanelController::SetSpeedShownListener(std::function<void(const QString&)> listener)
{
    speedShownListener_ = std::move(listener);
}

void PanelController::Sent()
{
    if (sentListener_) {
        sentListener_();
    }
}

char16_t PanelController::KeyPress(char16_t code)
{
    return FilterPortKey(code);
}

bool PanelController::ShowThenSend(PanelLabel label, const QString& text, BoardCommand command)
{
    // The label changes first, and keeps its new text when the send fails.
    view_.SetCaption(label, text);
    try {
        link_.Send(command);
    } catch (const LinkError& error) {
        Report(error);
        return false;
    }
    Sent();
    return true;
}

void PanelController::Report(const LinkError& error)
{
    if (error.failure() == LinkFailure::Lost) {
        ReportNoPort(error);
    } else {
        view_.ShowFailure(FailureMessage(error, kThisPlatform));
    }
}

void PanelController::ReportNoPort(const LinkError& error)
{
    ShowNoPort(FailureMessage(error, kThisPlatform));
}

void PanelController::ShowNoPort(const QString& message)
{
    view_.SetCaption(PanelLabel::Status, NoPortStatus());
    view_.ShowFailure(message);
}

} // namespace vorelin
