// What the panel logic needs of the window, and nothing more.
#pragma once

#include "PanelLabel.h"

#include <QString>

namespace vorelin {

class PanelView {
public:
    virtual ~PanelView() = default;

    virtual void SetCaption(PanelLabel label, const QString& text) = 0;
    // led is 0 to 7, for LED0 to LED7.
    [[nodiscard]] virtual QString ButtonCaption(int led) const = 0;
    [[nodiscard]] virtual QString PortText() const = 0;
    virtual void EndProgram() = 0;
    // The one way a failure reaches the operator: one message per failing action.
    virtual void ShowFailure(const QString& message) = 0;
    // The lost port is open again: a failure message still waiting for the operator says what is no
    // longer so, and goes without being answered.
    virtual void WithdrawFailure() = 0;
};

} // namespace vorelin
