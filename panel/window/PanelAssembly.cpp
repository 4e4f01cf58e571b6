// The whole panel, put together in one place.
#include "PanelAssembly.h"

#include "BoardLink.h"
#include "Controls.h"
#include "DriveCore.h"
#include "MainWindow.h"
#include "PanelController.h"
#include "SerialControl.h"

#include <utility>

namespace vorelin {

PanelAssembly::PanelAssembly(Front front, std::function<DriveClock::time_point()> clock)
    : serialControl_(std::make_unique<SerialControl>())
{
    serialControl_->setObjectName(QStringLiteral("MSComm1"));
    if (front) {
        front_ = front(*serialControl_);
    }
    link_ = std::make_unique<BoardLink>(front_ ? *front_ : static_cast<CommControl&>(*serialControl_));
    window_ = std::make_unique<MainWindow>();
    controller_ = std::make_unique<PanelController>(*window_, *link_);
    outlet_ = std::make_unique<DriveOutlet>(
        [controller = controller_.get(), window = window_.get()](const Does& does) {
            if (does.role == Role::Connect) {
                window->RunBusy([&] { controller->Perform(does); });
            } else {
                controller->Perform(does);
            }
        },
        std::move(clock));
    core_ = std::make_unique<DriveCore>(
        *outlet_, [window = window_.get()](const Control& control, bool down) { window->ShowDown(control, down); });
    // Should the panel die during a hold, whoever outlives it holding the port sends the stop.
    core_->SetHoldListener([link = link_.get()](bool holding) { link->SetHolding(holding); });
    window_->Attach(*core_);
}

PanelAssembly::~PanelAssembly()
{
    // The window first: while it goes it may still tell the core that the keys are gone, and nothing
    // after it may reach it. The serial control last, as everything above writes to it.
    window_->Detach();
    window_.reset();
    core_.reset();
    outlet_.reset();
    controller_.reset();
    link_.reset();
    front_.reset();
    serialControl_.reset();
}

void PanelAssembly::StartUp()
{
    controller_->StartUp();
}

void PanelAssembly::EndNow()
{
    window_->Detach();
    if (core_->Holding()) {
        try {
            link_->Send(BoardCommand::Halt);
        } catch (const LinkError&) {
            // The port is gone with the display, say: nothing more can reach the board from here.
        }
    }
    link_->SetHolding(false);
    link_->ClosePort();
}

} // namespace vorelin
