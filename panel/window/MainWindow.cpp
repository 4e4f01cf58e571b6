// The window: every control at its place to the pixel, wired to the panel logic and nothing else.
#include "MainWindow.h"

#include "Controls.h"
#include "DriveCore.h"
#include "JournalWords.h"
#include "KeyRepeat.h"
#include "Messages.h"
#include "PanelController.h"
#include "WindowFonts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

namespace vorelin {
namespace {

QString Text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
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

// A popup (a menu) grabs the keyboard without the window losing its activation, and a modal dialog may
// show before the window hears that it lost it: either way, a key let go meanwhile never reaches the
// panel. Told when one shows, and when it goes, of any window of the program; tooltips grab nothing.
class GrabWatch : public QObject {
public:
    GrabWatch(QObject* parent, std::function<void()> grabbed, std::function<void()> released)
        : QObject(parent)
        , grabbed_(std::move(grabbed))
        , released_(std::move(released))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->isWindow() && (widget->windowType() == Qt::Popup || widget->isModal())) {
                (type == QEvent::Show ? grabbed_ : released_)();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> grabbed_;
    std::function<void()> released_;
};

std::vector<InputId> KeysDown()
{
    std::vector<InputId> down;
    for (const std::uint32_t code : KeysDownNow()) {
        down.push_back(PhysicalKey(code, 0, 0));
    }
    return down;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    InstallPanelFontSubstitutes();
    setObjectName(Text(kWindow.name));
    setWindowTitle(Text(kWindow.title));
    resize(kWindow.PixelWidth(), kWindow.PixelHeight());
    // The window's own font, which the status line keeps; it must show every port line whole.
    constexpr int kStatusWidth = ControlNamed("Label12").place.PixelWidth();
    const QString family = InstalledPanelFamily();
    // The panel's family, at the usual size, also for what Qt draws outside the window (the tooltips'
    // Japanese); and a line edit lays out its text in the application's font before it takes its own,
    // which otherwise loaded a font file at start-up that nothing then drew with.
    QFont usual(family);
    usual.setPointSize(9);
    QApplication::setFont(usual);
    const QFont windowFont = FontToFit(usual, EveryStatusLine(), kStatusWidth);
    setFont(windowFont);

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
        if (const std::string_view name = AccessibleName(control); !name.empty()) {
            widget->setAccessibleName(Text(name));
        }
    }
    // Below 大 and 小 to the left, where the window has nothing: no control moves for it.
    padMark_ = new QLabel(this);
    padMark_->setObjectName(QStringLiteral("PadMark"));
    padMark_->setTextFormat(Qt::PlainText);
    padMark_->setAlignment(Qt::AlignCenter);
    padMark_->setFocusPolicy(Qt::NoFocus);
    padMark_->setFont(FontOf(family, {10.5, true, false}));
    {
        const Twips below = ControlNamed("Left_Small").place;
        const int top = (below.top + below.height) / kTwipsPerPixel + 4;
        padMark_->setGeometry(2, top, below.PixelWidth() - 4, height() - top - 4);
    }
    padMark_->hide();

    // With no child focused the keys arrive at the window itself.
    installEventFilter(this);

    std::sort(focusable.begin(), focusable.end());
    for (std::size_t i = 0; i + 1 < focusable.size(); ++i) {
        setTabOrder(focusable[i].second, focusable[i + 1].second);
    }
    focusable.front().second->setFocus();

    new GrabWatch(
        this, [this] { LoseKeys(); }, [this] { KeysBack(); });
}

MainWindow::~MainWindow()
{
    Detach();
}

void MainWindow::Attach(DriveCore& core)
{
    core_ = &core;
    for (const auto& [control, button] : buttons_) {
        connect(button, &QPushButton::clicked, this, [this, does = control->does] {
            if (core_ != nullptr) {
                core_->Click(does);
            }
        });
    }
}

void MainWindow::Detach()
{
    core_ = nullptr;
}

void MainWindow::ShowDown(const Control& control, bool down)
{
    if (QPushButton* button = ButtonOf(control)) {
        button->setDown(down);
    }
}

void MainWindow::RunBusy(const std::function<void()>& run)
{
    // Clicks that arrive while an open blocks (a Bluetooth port on Windows waits for its radio link for
    // seconds) wait in the queue.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
    run();
    EndBusyCursor();
}

void MainWindow::SetInputLostListener(std::function<void()> listener)
{
    inputLost_ = std::move(listener);
}

void MainWindow::ShowPad(bool present, bool armed)
{
    padMark_->setVisible(present);
    padMark_->setText(PadMark(armed));
    padMark_->setToolTip(PadTip(armed));
    // Disarmed in a grey that reads (5.5:1 on the window's light grey), where a disabled label's was
    // too pale; armed in the window's black.
    QPalette colours = padMark_->palette();
    colours.setColor(QPalette::WindowText, armed ? palette().color(QPalette::WindowText) : QColor(0x5f, 0x5f, 0x5f));
    padMark_->setPalette(colours);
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
    if (busyCursor_ && label == PanelLabel::Status) {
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

void MainWindow::SetPortText(const QString& text)
{
    portBox_->setText(text);
}

void MainWindow::LockPortText(bool locked)
{
    // Read-only still shows the number and lets the focus pass through; nothing typed or pasted lands.
    portBox_->setReadOnly(locked);
}

void MainWindow::EndProgram()
{
    // The port is closed by now; nothing more may go to it, a stop neither.
    if (core_ != nullptr) {
        core_->Forget();
    }
    Detach();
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
    if (core_ != nullptr) {
        core_->Forget();
        if (inputLost_) {
            inputLost_();
        }
    }
    if (failureSink_) {
        failureSink_(QStringLiteral("Vorelin"), message);
    } else {
        ShowFailureBox(message);
    }
}

void MainWindow::ShowWarning(const QString& message)
{
    LoseKeys();
    if (failureSink_) {
        failureSink_(QStringLiteral("Vorelin"), message);
    } else {
        ShowFailureBox(message);
    }
}

void MainWindow::ShowFailureBox(const QString& message)
{
    // Opened once the action that failed has returned: the box's own event loop, run inside the drive
    // core's send, would hand the core further input half-way through a change.
    pendingFailures_.push_back(message);
    if (pendingFailures_.size() == 1 && !showingFailure_) {
        QMetaObject::invokeMethod(this, &MainWindow::ShowPendingFailures, Qt::QueuedConnection);
    }
}

void MainWindow::ShowPendingFailures()
{
    if (showingFailure_) {
        return;
    }
    showingFailure_ = true;
    while (!pendingFailures_.empty()) {
        const QString message = pendingFailures_.front();
        pendingFailures_.pop_front();
        OpenFailureBox(message);
    }
    showingFailure_ = false;
}

void MainWindow::OpenFailureBox(const QString& message)
{
    // Made here rather than by QMessageBox::warning, so that WithdrawFailure finds it by its name;
    // plain text, for the operator's own text that a message quotes.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vorelin"), KeepQuotesWhole(message), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("failure"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::WithdrawFailure()
{
    pendingFailures_.clear();
    const auto boxes = findChildren<QMessageBox*>(QStringLiteral("failure"), Qt::FindDirectChildrenOnly);
    for (QMessageBox* box : boxes) {
        box->done(QMessageBox::Ok);
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // The icon after the first frame: reading its pictures makes Qt load every image format plugin
    // it has, which took a tenth of the start-up before the window showed; the window manager takes
    // an icon set a moment later as well.
    if (!iconSet_) {
        iconSet_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowIcon(PanelIcon());
                Q_EMIT firstFrameShown();
            },
            Qt::QueuedConnection);
    }
    QWidget::paintEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    // A key let go in another window never reaches this one: stop now rather than drive on unseen.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow())
        || (event->type() == QEvent::WindowStateChange && isMinimized())) {
        LoseKeys();
    } else if (event->type() == QEvent::ActivationChange) {
        KeysBack();
    }
    QWidget::changeEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the background's and the labels' menu: the port box has its own.
    QMenu menu(this);
    QAction* journal = menu.addAction(JournalWindowWord(JournalWord::OpenFromPanel));
    QAction* board = boardWindowOffered_ ? menu.addAction(OpenBoardWindowWord()) : nullptr;
    QAction* identify = menu.addAction(RoomMenuWord(RoomWord::Identify));
    identify->setObjectName(QStringLiteral("IdentifyAction"));
    QAction* backToStart = menu.addAction(RoomMenuWord(RoomWord::BackToStart));
    backToStart->setObjectName(QStringLiteral("BackToStartAction"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == journal) {
        Q_EMIT journalAsked();
    } else if (chosen != nullptr && chosen == board) {
        Q_EMIT boardWindowAsked();
    } else if (chosen == identify) {
        Q_EMIT identifyAsked();
    } else if (chosen == backToStart) {
        Q_EMIT backToStartAsked();
    }
}

void MainWindow::OfferBoardWindow(bool offered)
{
    boardWindowOffered_ = offered;
}

void MainWindow::hideEvent(QHideEvent* event)
{
    // Hidden with a drive key held (closed with Alt+F4, say) the window would never see the key let go.
    LoseKeys();
    QWidget::hideEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != portBox_) {
        const auto type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                || type == QEvent::MouseButtonDblClick)
            && watched != this) {
            PaintAfterward(*static_cast<QWidget*>(watched));
        }
        // The port box passes its unused keys (the arrows among them) on to the window; they drive nothing.
        const bool fromPortBox = watched == this && focusWidget() == portBox_;
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && !fromPortBox) {
            return HandleKey(*static_cast<QKeyEvent*>(event));
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        // In the port box no key drives, so none may go on driving.
        LoseKeys();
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

void MainWindow::PaintAfterward(QWidget& button)
{
    // Qt's button repaints itself on the press and again on the release before it reports the click,
    // and with it every control it overlaps by a pixel: the byte waited behind six widgets painted
    // twice. Painted on the loop's next turn instead, the press shows after its byte has gone, and no
    // later than the screen could show it anyway. The caption is set before the byte, as always.
    if (!button.updatesEnabled()) {
        return; // held back already, press and release in one turn
    }
    button.setUpdatesEnabled(false);
    QMetaObject::invokeMethod(
        &button, [&button] { button.setUpdatesEnabled(true); }, Qt::QueuedConnection);
}

bool MainWindow::HandleKey(const QKeyEvent& key)
{
    // Tab and Backtab move the focus; no other key may, nor click a focused button its own way: the
    // panel decides what every key does, with or without a modifier.
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        return false;
    }
    if (core_ == nullptr || key.isAutoRepeat()) {
        return true;
    }
    if (key.key() == Qt::Key_F2 || key.key() == Qt::Key_F4) {
        if (key.type() == QEvent::KeyPress) {
            if (key.key() == Qt::Key_F2) {
                Q_EMIT journalAsked();
            } else if (boardWindowOffered_ && IsPlainKey(key)) {
                // Alt+F4 closes a window: it never opens one.
                Q_EMIT boardWindowAsked();
            }
        }
        return true;
    }
    if (key.key() == Qt::Key_F3) {
        if (key.type() == QEvent::KeyPress) {
            Q_EMIT identifyAsked();
        }
        return true;
    }
    const InputId id = PhysicalKey(key.nativeScanCode(), key.nativeVirtualKey(), key.key());
    if (key.type() == QEvent::KeyPress) {
        const Control* control = ControlForKey(key.key(), ControlOf(focusWidget()));
        core_->Press({id, control, key.timestamp(), !IsPlainKey(key)}, DriveClock::now());
    } else {
        core_->Release(id, key.timestamp(), DriveClock::now());
    }
    return true;
}

void MainWindow::KeysBack()
{
    if (core_ != nullptr) {
        core_->KeysDownOnReturn(KeysDown());
    }
}

void MainWindow::LoseKeys()
{
    if (core_ != nullptr) {
        core_->LoseAll();
        if (inputLost_) {
            inputLost_();
        }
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

const Control* MainWindow::ControlOf(const QWidget* widget) const
{
    for (const auto& [control, button] : buttons_) {
        if (button == widget) {
            return control;
        }
    }
    return nullptr;
}

} // namespace vorelin
