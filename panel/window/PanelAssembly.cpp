// The whole panel, put together in one place.
#include "PanelAssembly.h"

#include "BoardLink.h"
#include "Controls.h"
#include "DriveCore.h"
#include "MainWindow.h"
#include "PadReader.h"
#include "PadRules.h"
#include "PanelController.h"
#include "SerialControl.h"

#include <QObject>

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
        [this](const Does& does) {
            if (does.role == Role::Connect) {
                window_->RunBusy([&] { controller_->Perform(does); });
                // A stick held through a (re)connect counts only after neutral and a new LB press.
                padRules_->Disarm();
            } else {
                controller_->Perform(does);
            }
        },
        clock);
    core_ = std::make_unique<DriveCore>(
        *outlet_, [window = window_.get()](const Control& control, bool down) { window->ShowDown(control, down); });
    padRules_ = std::make_unique<PadRules>(*core_, std::move(clock));
    padRules_->SetListener([window = window_.get()](PadShown shown) { window->ShowPad(shown.present, shown.armed); });
    padReader_ = std::make_unique<PadReader>(*padRules_);
    window_->SetInputLostListener([rules = padRules_.get()] { rules->Disarm(); });
    controller_->SetPortBackListener([rules = padRules_.get()] { rules->Disarm(); });
    window_->Attach(*core_);
}

PanelAssembly::~PanelAssembly()
{
    // The window first: while it goes it may still tell the core that the keys are gone, and nothing
    // after it may reach it. The serial control last, as everything above writes to it.
    // The pads first: what they report goes to the core through the rules.
    padReader_.reset();
    window_->Detach();
    window_.reset();
    padRules_.reset();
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
    QObject::connect(window_.get(), &MainWindow::firstFrameShown, padReader_.get(), &PadReader::Start);
}

} // namespace vorelin
