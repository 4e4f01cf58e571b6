// What every user action on the panel does, from the event to the byte on the line.
#pragma once

#include "BoardCommand.h"
#include "PanelView.h"

#include <QString>

#include <string_view>

namespace vorelin {

class BoardLink;
class LinkError;

enum class DriveButton { GO, Back, Stop, Left_Big, Left_Small, Right_Big, Right_Small };
enum class SpeedButton { Speed_Up, Speed_Down };

inline constexpr std::string_view kNoPortText = "COM Port not Found...";
inline constexpr std::string_view kPortLinePrefix = "Now Comm Port:COM";

// Holds nothing but its two references: the window and the serial control carry all state.
class PanelController {
public:
    PanelController(PanelView& view, BoardLink& link);
    ~PanelController();
    PanelController(const PanelController&) = delete;
    PanelController& operator=(const PanelController&) = delete;

    void StartUp();
    void Drive(DriveButton button);
    void LightLed(int n);
    void Speed(SpeedButton button);
    void Connect();
    void Exit();
    // Returns the code to let through, or 0 to discard the key.
    [[nodiscard]] static char16_t KeyPress(char16_t code);

private:
    void ShowThenSend(PanelLabel label, const QString& text, BoardCommand command);
    void Report(const LinkError& error);
    void ReportNoPort(const LinkError& error);

    PanelView& view_;
    BoardLink& link_;
};

} // namespace vorelin
