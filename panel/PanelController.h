// What every user action on the panel does, from the event to the byte on the line.
#pragma once

#include "BoardCommand.h"
#include "PanelView.h"

#include <QString>

#include <functional>

namespace vorelin {

class BoardLink;
class LinkError;
struct Does;

// Holds nothing but its two references and a listener: the window and the serial control carry all state.
class PanelController {
public:
    PanelController(PanelView& view, BoardLink& link);
    ~PanelController();
    PanelController(const PanelController&) = delete;
    PanelController& operator=(const PanelController&) = delete;

    void StartUp();
    // What a press of a control with this role does; returns whether a byte went to the board.
    bool Perform(const Does& does);
    // A drive command (Forward ... RightSmall, Halt); any other command does nothing here.
    bool Drive(BoardCommand command);
    bool LightLed(int n);
    // SpeedUp or SpeedDown; any other command does nothing here.
    bool Speed(BoardCommand command);
    void Connect();
    void Exit();
    // Told when a connect has opened the port, when the port is lost and when the same board's port
    // opened again by itself, for a record of the session; number 0 where the loss did not say which.
    enum class LineChange { Connected, Lost, Back };
    void SetLineListener(std::function<void(LineChange change, PortNumber number)> listener);
    // Told the moment an action's byte has been written, before the action goes on (a speed press
    // reads the reply next), so that a record of the session has the byte before its answer.
    void SetSentListener(std::function<void()> listener);
    // Told what a speed press showed in PWM_Value: the reply as it stood at the instant of the read.
    void SetSpeedShownListener(std::function<void(const QString& shown)> listener);

    // Returns the code to let through, or 0 to discard the key.
    [[nodiscard]] static char16_t KeyPress(char16_t code);

private:
    bool ShowThenSend(PanelLabel label, const QString& text, BoardCommand command);
    void Sent();
    void Report(const LinkError& error);
    void ReportNoPort(const LinkError& error);
    // The status line says no port, and the message why.
    void ShowNoPort(const QString& message);

    PanelView& view_;
    BoardLink& link_;
    std::function<void(LineChange, PortNumber)> lineListener_;
    std::function<void()> sentListener_;
    std::function<void(const QString&)> speedShownListener_;
};

} // namespace vorelin
