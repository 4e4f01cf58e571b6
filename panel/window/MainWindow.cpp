// The window: every control at its place to the pixel, wired to the panel logic and nothing else.
#include "MainWindow.h"

#include "Controls.h"
#include "Messages.h"
#include "PanelController.h"
#include "SerialControl.h"
#include "WindowFonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace vorelin {
namespace {

QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void RegisterFontSubstitutes()
{
    QFont::insertSubstitutions(QString::fromUtf8(kPanelFontFamily), PanelFontSubstitutes(kThisPlatform));
}

// PNGs rendered from our SVG at build time and built into the program. Added as pixmaps, not files,
// so that Qt does not look through its icon engine plugins for one that reads PNG.
QIcon PanelIcon()
{
    QIcon icon;
    const QDir icons(QStringLiteral(":/vorelin/icons"));
    for (const QString& file : icons.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        icon.addPixmap(QPixmap(icons.filePath(file), "PNG"));
    }
    return icon;
}

QFont FontOf(const QString& family, const ControlFont& wanted)
{
    QFont font(family);
    font.setPointSizeF(wanted.points);
    font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(wanted.italic);
    font.setStretch(QFont::Unstretched); // not inherited from the window's narrower font
    return font;
}

// The width a control's caption may take: a button's inside its bevel and margins, a label's all.
int RoomFor(const QWidget& widget)
{
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    return widget.contentsRect().width();
}

Qt::Alignment AlignmentOf(TextAlign align)
{
    return (align == TextAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop;
}

// Shift comes with "+" on many layouts and the keypad with its own "+" and "-"; Ctrl, Alt and Meta
// make a key a shortcut of someone else's.
bool IsPlainKey(const QKeyEvent& key)
{
    return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , serialControl_(new SerialControl(this))
{
    RegisterFontSubstitutes();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorelin Produced by Team Morvaine"));
    resize(8130 / kTwipsPerPixel, 6690 / kTwipsPerPixel);
    // The window's own font, which the status line keeps; it must show every port line whole.
    constexpr int kStatusWidth = ControlNamed("Label12").place.PixelWidth();
    const QString family = InstalledPanelFamily(kThisPlatform);
    // The panel's family, at the usual size, also for what Qt draws outside the window (the tooltips'
    // Japanese); and a line edit lays out its text in the application's font before it takes its own,
    // which otherwise loaded a font file at start-up that nothing then drew with.
    QFont usual(family);
    usual.setPointSize(9);
    QApplication::setFont(usual);
    const QFont windowFont = FontToFit(usual, EveryStatusLine(), kStatusWidth);
    setFont(windowFont);
    serialControl_->setObjectName(QStringLiteral("MSComm1"));

    std::vector<std::pair<int, QWidget*>> focusable;
    for (const Control& control : kControls) {
        QWidget* widget = nullptr;
        const QString text = Text(control.caption);
        switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(AlignmentOf(control.align));
            label->setFocusPolicy(Qt::NoFocus);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (control.does.role == Role::Shows) {
                labels_[static_cast<std::size_t>(control.does.label)] = label;
            }
            widget = label;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text, this);
            button->installEventFilter(this);
            button->setToolTip(KeysTip(control));
            if (control.does.role == Role::Led) {
                ledButtons_[static_cast<std::size_t>(LedNumberOf(control.does.command))] = button;
            }
            buttons_.emplace_back(&control, button);
            widget = button;
            focusable.emplace_back(control.tab, widget);
            break;
        }
        case ControlKind::TextBox: {
            auto* box = new QLineEdit(text, this);
            box->setAlignment(AlignmentOf(control.align) & Qt::AlignHorizontal_Mask);
            box->installEventFilter(this);
            portBox_ = box;
            widget = box;
            focusable.emplace_back(control.tab, widget);
            break;
        }
        }
        widget->setObjectName(Text(control.name));
        widget->setGeometry(control.place.PixelLeft(), control.place.PixelTop(), control.place.PixelWidth(),
            control.place.PixelHeight());
        if (control.font.points > 0) {
            widget->setFont(FontOf(family, control.font));
        }
        if (control.font.points > 0 && control.kind != ControlKind::TextBox) {
            widget->setFont(NarrowToFit(widget->font(), text, RoomFor(*widget), control.align != TextAlign::Left));
        }
        if (!control.accessibleName.empty()) {
            widget->setAccessibleName(Text(control.accessibleName));
        }
    }
    // With no child focused the keys arrive at the window itself.
    installEventFilter(this);

    std::sort(focusable.begin(), focusable.end());
    for (std::size_t i = 0; i + 1 < focusable.size(); ++i) {
        setTabOrder(focusable[i].second, focusable[i + 1].second);
    }
    focusable.front().second->setFocus();

    // Long enough for the press that X sends with a repeated key's release to arrive on a busy
    // machine; short beside the time a hand takes to let go.
    releaseGrace_ = new QTimer(this);
    releaseGrace_->setSingleShot(true);
    releaseGrace_->setInterval(kReleaseGrace);
    connect(releaseGrace_, &QTimer::timeout, this, &MainWindow::ApplyReleases);

    failureSink_ = [this](const QString& title, const QString& message) { QMessageBox::warning(this, title, message); };
}

MainWindow::~MainWindow() = default;

void MainWindow::Attach(PanelController& controller)
{
    controller_ = &controller;
    for (const auto& [control, button] : buttons_) {
        connect(button, &QPushButton::clicked, this, [this, does = control->does] { Run(does); });
    }
}

void MainWindow::SetFailureSink(FailureSink sink)
{
    failureSink_ = std::move(sink);
}

void MainWindow::SetCaption(PanelLabel label, const QString& text)
{
    QLabel* shown = labels_[static_cast<std::size_t>(label)];
    shown->setText(text);
    // During a connect the status line names the port before the open starts; paint it now, so
    // that an open that blocks never leaves the window showing the old line.
    if (busyCursor_ && label == PanelLabel::Label12) {
        shown->repaint();
    }
}

void MainWindow::EndBusyCursor()
{
    if (busyCursor_) {
        busyCursor_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

QString MainWindow::ButtonCaption(int led) const
{
    return ledButtons_[static_cast<std::size_t>(led)]->text();
}

QString MainWindow::PortText() const
{
    return portBox_->text();
}

void MainWindow::EndProgram()
{
    // The port is closed by now; nothing more may go to it, a stop neither.
    ReleaseKeys();
    setEnabled(false);
    // Told first: where the process ends at once on hearing it (Windows), the window is not hidden in
    // vain, which under Wine with no window manager costs 2 s.
    Q_EMIT programEnded();
    hide();
}

void MainWindow::ShowFailure(const QString& message)
{
    // The message waits for the operator, not the panel.
    EndBusyCursor();
    // The line just failed, so a stop for the held keys would fail the same way, and the message
    // about to take the focus would ask for one; the operator lets go of keys the window no longer has.
    ReleaseKeys();
    failureSink_(QStringLiteral("Vorelin"), message);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // The icon after the first frame: reading its pictures makes Qt load every image format plugin
    // it has, which took a tenth of the start-up before the window showed; the window manager takes
    // an icon set a moment later as well.
    if (!iconSet_) {
        iconSet_ = true;
        QMetaObject::invokeMethod(
            this, [this] { setWindowIcon(PanelIcon()); }, Qt::QueuedConnection);
    }
    QWidget::paintEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    // A key let go in another window never reaches this one: stop now rather than drive on unseen.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow())
        || (event->type() == QEvent::WindowStateChange && isMinimized())) {
        StopHeldDrive();
    }
    QWidget::changeEvent(event);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    // Hidden with a drive key held (closed with Alt+F4, say) the window would never see the key let go.
    StopHeldDrive();
    QWidget::hideEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != portBox_) {
        // The port box passes its unused keys (the arrows among them) on to the window; they drive nothing.
        const bool fromPortBox = watched == this && focusWidget() == portBox_;
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && !fromPortBox) {
            return HandleKey(*static_cast<QKeyEvent*>(event));
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        // In the port box no key drives, so none may go on driving.
        StopHeldDrive();
    }
    if (refilteringInput_) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves the focus and Delete edits; neither types a character.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete) {
            return false;
        }
        const QString text = key->text();
        return std::any_of(
            text.begin(), text.end(), [](QChar c) { return PanelController::KeyPress(c.unicode()) == u'\0'; });
    }
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        const QString commit = input->commitString();
        QString kept;
        for (const QChar c : commit) {
            if (c != QLatin1Char('\b') && PanelController::KeyPress(c.unicode()) != u'\0') {
                kept += c;
            }
        }
        if (kept == commit) {
            return false;
        }
        // An input method commits whole strings; let through only the characters a key could type.
        QInputMethodEvent filtered(input->preeditString(), input->attributes());
        filtered.setCommitString(kept, input->replacementStart(), input->replacementLength());
        refilteringInput_ = true;
        QCoreApplication::sendEvent(portBox_, &filtered);
        refilteringInput_ = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::Run(const Does& does)
{
    if (controller_ == nullptr) {
        return;
    }
    switch (does.role) {
    case Role::Drive:
        controller_->Drive(does.command);
        break;
    case Role::Led:
        controller_->LightLed(LedNumberOf(does.command));
        break;
    case Role::Speed:
        controller_->Speed(does.command);
        break;
    case Role::Connect:
        // The open can block (a Bluetooth port on Windows waits for its radio link for seconds), and
        // clicks that arrive meanwhile wait in the queue: show that the panel is busy.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor_ = true;
        controller_->Connect();
        EndBusyCursor();
        break;
    case Role::Exit:
        controller_->Exit();
        break;
    case Role::Text:
    case Role::Shows:
    case Role::PortText:
        break;
    }
}

bool MainWindow::HandleKey(const QKeyEvent& key)
{
    const Control* control = ControlForKey(key.key());
    if (control == nullptr || !IsPlainKey(key)) {
        return false;
    }
    // Every event of a key the panel owns stops here: a focused button would otherwise take Space as a
    // click of its own, and the arrows as moving the focus.
    if (key.isAutoRepeat()) {
        return true;
    }
    const auto held =
        std::find_if(keysDown_.begin(), keysDown_.end(), [&](const KeyDown& down) { return down.key == key.key(); });
    if (key.type() == QEvent::KeyPress) {
        if (held != keysDown_.end() && !held->releasedAt) {
            return true; // a repeat that the platform did not mark as one
        }
        if (held != keysDown_.end() && *held->releasedAt == key.timestamp()) {
            // X repeats a held key as a release and a press of one time stamp, and Qt marks the pair as
            // a repeat only when the press has already arrived as it reads the release.
            held->releasedAt.reset();
            return true;
        }
        if (held != keysDown_.end()) {
            ApplyReleases(); // let go and pressed again
        }
        keysDown_.push_back({key.key(), control, {}});
        ButtonOf(*control)->setDown(true);
        Run(control->does);
        return true;
    }
    if (held == keysDown_.end() || held->releasedAt) {
        return true; // pressed before the window had it, or already stopped for
    }
    held->releasedAt = key.timestamp();
    releaseGrace_->start();
    return true;
}

void MainWindow::ApplyReleases()
{
    releaseGrace_->stop();
    bool drivingKeyLetGo = false;
    std::vector<KeyDown> released;
    for (auto down = keysDown_.begin(); down != keysDown_.end();) {
        if (down->releasedAt) {
            drivingKeyLetGo = drivingKeyLetGo || DrivesWhileHeld(*down->control);
            released.push_back(*down);
            down = keysDown_.erase(down);
        } else {
            ++down;
        }
    }
    for (const KeyDown& down : released) {
        ShowUp(*down.control);
    }
    if (drivingKeyLetGo) {
        const auto driving = std::find_if(
            keysDown_.rbegin(), keysDown_.rend(), [](const KeyDown& down) { return DrivesWhileHeld(*down.control); });
        Run(driving == keysDown_.rend() ? Drives(BoardCommand::Halt) : driving->control->does);
    }
}

void MainWindow::StopHeldDrive()
{
    const bool driving = std::any_of(
        keysDown_.begin(), keysDown_.end(), [](const KeyDown& down) { return DrivesWhileHeld(*down.control); });
    ReleaseKeys();
    if (driving) {
        Run(Drives(BoardCommand::Halt));
    }
}

void MainWindow::ReleaseKeys()
{
    releaseGrace_->stop();
    const std::vector<KeyDown> released = std::exchange(keysDown_, {});
    for (const KeyDown& down : released) {
        ShowUp(*down.control);
    }
}

void MainWindow::ShowUp(const Control& control)
{
    const bool stillDown =
        std::any_of(keysDown_.begin(), keysDown_.end(), [&](const KeyDown& down) { return down.control == &control; });
    if (!stillDown) {
        ButtonOf(control)->setDown(false);
    }
}

QPushButton* MainWindow::ButtonOf(const Control& control) const
{
    for (const auto& [each, button] : buttons_) {
        if (each == &control) {
            return button;
        }
    }
    return nullptr;
}

} // namespace vorelin
