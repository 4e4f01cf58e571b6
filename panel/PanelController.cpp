// The panel's actions: each a short straight sequence whose order the operator can see.
#include "PanelController.h"

#include "BoardLink.h"
#include "Messages.h"
#include "PortText.h"

#include <QRegularExpression>

namespace vorelin {
namespace {

// A text that ParsePortNumber refuses although it is written as a number: one too large for 16
// bits. Its message reads like the one for a number outside 1..255.
bool LooksLikeNumber(const QString& text)
{
    // The white space that ParsePortNumber allows around a number, and no other.
    static const QRegularExpression kNumber(
        QStringLiteral("^[ \\t\\n\\r\\f\\v]*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)[ \\t\\n\\r\\f\\v]*$"));
    return kNumber.match(text).hasMatch();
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

void PanelController::Drive(BoardCommand command)
{
    const QString direction = DirectionCaption(command);
    if (!direction.isEmpty()) {
        ShowThenSend(PanelLabel::Houkou, direction, command);
    }
}

void PanelController::LightLed(int n)
{
    ShowThenSend(PanelLabel::LEDNumber, view_.ButtonCaption(n), LedCommand(n));
}

void PanelController::Speed(BoardCommand command)
{
    if (!ReadsBack(command)) {
        return;
    }
    try {
        link_.Send(command);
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
    const QString text = view_.PortText();
    const auto number = ParsePortNumber(text.toStdString());
    if (!number) {
        LinkFacts facts;
        facts.entered = text;
        ReportNoPort(
            LinkError(LooksLikeNumber(text) ? LinkFailure::NumberRefused : LinkFailure::PortTextUnreadable, facts));
        return;
    }
    try {
        link_.SelectPort(*number);
        view_.SetCaption(PanelLabel::Label12, PortStatus(*number));
        link_.OpenPort();
    } catch (const LinkError& error) {
        ReportNoPort(error);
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

void PanelController::ShowThenSend(PanelLabel label, const QString& text, BoardCommand command)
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
        ReportNoPort(error);
    } else {
        view_.ShowFailure(FailureMessage(error, kThisPlatform));
    }
}

void PanelController::ReportNoPort(const LinkError& error)
{
    view_.SetCaption(PanelLabel::Label12, NoPortStatus());
    view_.ShowFailure(FailureMessage(error, kThisPlatform));
}

} // namespace vorelin
