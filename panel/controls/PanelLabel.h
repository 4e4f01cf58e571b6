// The four labels whose captions the panel changes, by what they show; the control table gives each its
// control's name (Houkou, LEDNumber, PWM_Value, Label12).
#pragma once

namespace vorelin {

enum class PanelLabel { Direction, Led, Speed, Status };

} // namespace vorelin
