// The window: every control at its place to the pixel, wired to the panel logic and nothing else.
#include "MainWindow.h"

#include "PanelController.h"
#include "SerialControl.h"
#include "WindowFonts.h"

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
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <string_view>
#include <vector>

namespace vorelin {
namespace {

enum class Kind { Label, Button, TextBox };
enum class Align { None, Centre, Left };

struct ControlSpec {
    const char* name;
    Kind kind;
    const char* text;
    int left, top, width, height; // twips
    double points; // 0: the window's default font
    bool bold;
    bool italic;
    Align align;
    int tab;
    const char* accessibleName; // where the caption alone does not say what the control is
};

constexpr int kTwipsPerPixel = 15;
constexpr const char* kFontFamily = kPanelFontFamily;

// In table order; labels come first so that every control stacks above the labels it overlaps.
constexpr std::array<ControlSpec, 34> kControls{{
    {"Label5", Kind::Label, "Vorelin", 1200, 0, 5415, 495, 21.75, true, true, Align::Centre, 12, nullptr},
    {"Label1", Kind::Label, "ご自由に動かしてください", 600, 600, 6495, 975, 24, true, false, Align::Centre, 25,
        nullptr},
    {"Label7", Kind::Label, "LEDの制御", 360, 1200, 1695, 375, 15.75, true, false, Align::Left, 15, nullptr},
    {"Label3", Kind::Label, "右から", 480, 1560, 1335, 255, 12, true, false, Align::Centre, 10, nullptr},
    {"LEDNumber", Kind::Label, "？", 1920, 1560, 615, 255, 12, true, false, Align::Centre, 0, nullptr},
    {"Label6", Kind::Label, "番目のLEDを点灯中", 2400, 1560, 2895, 375, 15.75, true, false, Align::Left, 13, nullptr},
    {"Label8", Kind::Label, "駆動用モーターの制御", 120, 3000, 3615, 375, 15.75, true, false, Align::Left, 14, nullptr},
    {"Label2", Kind::Label, "方向", 120, 3360, 615, 255, 11.25, true, false, Align::Centre, 9, nullptr},
    {"Houkou", Kind::Label, "？", 840, 3360, 1935, 375, 15.75, true, false, Align::Centre, 16, nullptr},
    {"Label4", Kind::Label, "スピード", 3360, 3240, 1575, 375, 14.25, true, false, Align::Centre, 11, nullptr},
    {"PWM_Value", Kind::Label, "?", 3240, 4920, 1695, 495, 21.75, true, false, Align::Centre, 29, nullptr},
    {"Label10", Kind::Label, "ポート番号を", 5280, 3360, 1695, 375, 12, false, false, Align::Centre, 31, nullptr},
    {"Label11", Kind::Label, "に変えて", 5880, 3720, 1935, 495, 14.25, false, false, Align::Centre, 32, nullptr},
    {"Label12", Kind::Label, "COM Port not Found...", 5760, 5160, 1815, 255, 0, false, false, Align::Left, 33, nullptr},
    {"LED0", Kind::Button, "1", 360, 1920, 975, 975, 21.75, true, false, Align::None, 17, "LED 1"},
    {"LED1", Kind::Button, "2", 1320, 1920, 975, 975, 21.75, true, false, Align::None, 18, "LED 2"},
    {"LED2", Kind::Button, "3", 2280, 1920, 975, 975, 21.75, true, false, Align::None, 19, "LED 3"},
    {"LED3", Kind::Button, "4", 3240, 1920, 975, 975, 21.75, true, false, Align::None, 20, "LED 4"},
    {"LED4", Kind::Button, "5", 4200, 1920, 975, 975, 21.75, true, false, Align::None, 21, "LED 5"},
    {"LED5", Kind::Button, "6", 5160, 1920, 975, 975, 21.75, true, false, Align::None, 22, "LED 6"},
    {"LED6", Kind::Button, "7", 6120, 1920, 975, 975, 21.75, true, false, Align::None, 23, "LED 7"},
    {"LED7", Kind::Button, "8", 7080, 1920, 975, 975, 21.75, true, false, Align::None, 24, "LED 8"},
    {"GO", Kind::Button, "↑", 960, 3720, 975, 975, 18, true, false, Align::None, 1, "前進"},
    {"Left_Big", Kind::Button, "←大", 0, 4680, 975, 495, 18, true, false, Align::None, 26, "大きく左"},
    {"Stop", Kind::Button, "止", 960, 4680, 975, 975, 18, true, false, Align::None, 3, "停止"},
    {"Right_Big", Kind::Button, "大→", 1920, 4680, 975, 495, 18, true, false, Align::None, 28, "大きく右"},
    {"Left_Small", Kind::Button, "←小", 0, 5160, 975, 495, 18, true, false, Align::None, 2, "小さく左"},
    {"Right_Small", Kind::Button, "小→", 1920, 5160, 975, 495, 18, true, false, Align::None, 27, "小さく右"},
    {"Back", Kind::Button, "↓", 960, 5640, 975, 975, 18, true, false, Align::None, 4, "後進"},
    {"Speed_Up", Kind::Button, "SpeedUp", 3000, 3720, 2175, 975, 18, true, false, Align::None, 5, nullptr},
    {"Speed_Down", Kind::Button, "SpeedDown", 3000, 5640, 2175, 975, 18, true, false, Align::None, 6, nullptr},
    {"Port_No_box", Kind::TextBox, "4", 6840, 3240, 1215, 375, 11.25, false, false, Align::Centre, 30, "ポート番号"},
    {"Comm_Start", Kind::Button, "通信開始", 5520, 4080, 2535, 975, 18, true, false, Align::None, 7, nullptr},
    {"END", Kind::Button, "終了", 5520, 5640, 2535, 975, 18, true, false, Align::None, 8, nullptr},
}};

constexpr const ControlSpec& SpecOf(std::string_view name)
{
    for (const ControlSpec& spec : kControls) {
        if (name == spec.name) {
            return spec;
        }
    }
    throw "no such control"; // only ever evaluated at compile time
}

constexpr std::array<const char*, 4> kLabelNames{"Houkou", "LEDNumber", "PWM_Value", "Label12"};

constexpr std::array<std::pair<const char*, DriveButton>, 7> kDriveButtons{{
    {"GO", DriveButton::GO},
    {"Back", DriveButton::Back},
    {"Stop", DriveButton::Stop},
    {"Left_Big", DriveButton::Left_Big},
    {"Left_Small", DriveButton::Left_Small},
    {"Right_Big", DriveButton::Right_Big},
    {"Right_Small", DriveButton::Right_Small},
}};

void RegisterFontSubstitutes()
{
    QFont::insertSubstitutions(QString::fromUtf8(kFontFamily), PanelFontSubstitutes(kThisPlatform));
}

// PNGs rendered from our SVG at build time and built into the program.
QIcon PanelIcon()
{
    QIcon icon;
    const QDir icons(QStringLiteral(":/vorelin/icons"));
    for (const QString& file : icons.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        icon.addFile(icons.filePath(file));
    }
    return icon;
}

QFont FontOf(const ControlSpec& spec)
{
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPointSizeF(spec.points);
    font.setWeight(spec.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic);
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

Qt::Alignment AlignmentOf(Align align)
{
    return (align == Align::Left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , serialControl_(new SerialControl(this))
{
    RegisterFontSubstitutes();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorelin Produced by Team Morvaine"));
    setWindowIcon(PanelIcon());
    resize(8130 / kTwipsPerPixel, 6690 / kTwipsPerPixel);
    // The window's own font, which the status line keeps; it must show every port line whole.
    QStringList statusTexts{QString::fromUtf8(kNoPortText.data(), static_cast<qsizetype>(kNoPortText.size()))};
    for (int number = 1; number <= 255; ++number) {
        statusTexts << QString::fromUtf8(kPortLinePrefix.data(), static_cast<qsizetype>(kPortLinePrefix.size()))
                + QString::number(number);
    }
    constexpr int kStatusWidth = SpecOf("Label12").width / kTwipsPerPixel;
    const QFont windowFont = FontToFit(QFont(QString::fromUtf8(kFontFamily)), statusTexts, kStatusWidth);
    setFont(windowFont);
    serialControl_->setObjectName(QStringLiteral("MSComm1"));

    std::vector<std::pair<int, QWidget*>> focusable;
    for (const ControlSpec& spec : kControls) {
        QWidget* widget = nullptr;
        const QString text = QString::fromUtf8(spec.text);
        switch (spec.kind) {
        case Kind::Label: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(AlignmentOf(spec.align));
            label->setFocusPolicy(Qt::NoFocus);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case Kind::Button:
            widget = new QPushButton(text, this);
            focusable.emplace_back(spec.tab, widget);
            break;
        case Kind::TextBox: {
            auto* box = new QLineEdit(text, this);
            box->setAlignment(AlignmentOf(spec.align) & Qt::AlignHorizontal_Mask);
            box->installEventFilter(this);
            portBox_ = box;
            widget = box;
            focusable.emplace_back(spec.tab, widget);
            break;
        }
        }
        widget->setObjectName(QString::fromUtf8(spec.name));
        widget->setGeometry(spec.left / kTwipsPerPixel, spec.top / kTwipsPerPixel, spec.width / kTwipsPerPixel,
            spec.height / kTwipsPerPixel);
        if (spec.points > 0) {
            widget->setFont(FontOf(spec));
        }
        if (spec.points > 0 && spec.kind != Kind::TextBox) {
            widget->setFont(NarrowToFit(widget->font(), text, RoomFor(*widget), spec.align != Align::Left));
        }
        if (spec.accessibleName != nullptr) {
            widget->setAccessibleName(QString::fromUtf8(spec.accessibleName));
        }
    }

    for (std::size_t i = 0; i < kLabelNames.size(); ++i) {
        labels_[i] = findChild<QLabel*>(QString::fromUtf8(kLabelNames[i]), Qt::FindDirectChildrenOnly);
    }
    for (int n = 0; n < kLedCount; ++n) {
        ledButtons_[static_cast<std::size_t>(n)] = Button(("LED" + std::to_string(n)).c_str());
    }

    std::sort(focusable.begin(), focusable.end());
    for (std::size_t i = 0; i + 1 < focusable.size(); ++i) {
        setTabOrder(focusable[i].second, focusable[i + 1].second);
    }
    focusable.front().second->setFocus();

    failureSink_ = [this](const QString& title, const QString& message) { QMessageBox::warning(this, title, message); };
}

MainWindow::~MainWindow() = default;

void MainWindow::Attach(PanelController& controller)
{
    for (const auto& [name, drive] : kDriveButtons) {
        connect(Button(name), &QPushButton::clicked, this, [&controller, button = drive] { controller.Drive(button); });
    }
    for (int n = 0; n < kLedCount; ++n) {
        connect(ledButtons_[static_cast<std::size_t>(n)], &QPushButton::clicked, this,
            [&controller, n] { controller.LightLed(n); });
    }
    connect(
        Button("Speed_Up"), &QPushButton::clicked, this, [&controller] { controller.Speed(SpeedButton::Speed_Up); });
    connect(Button("Speed_Down"), &QPushButton::clicked, this,
        [&controller] { controller.Speed(SpeedButton::Speed_Down); });
    connect(Button("Comm_Start"), &QPushButton::clicked, this, [this, &controller] {
        // The open can block (a Bluetooth port on Windows waits for its radio link for seconds), and
        // clicks that arrive meanwhile wait in the queue: show that the panel is busy.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        busyCursor_ = true;
        controller.Connect();
        EndBusyCursor();
    });
    connect(Button("END"), &QPushButton::clicked, this, [&controller] { controller.Exit(); });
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
    setEnabled(false);
    hide();
    Q_EMIT programEnded();
}

void MainWindow::ShowFailure(const QString& message)
{
    // The message waits for the operator, not the panel.
    EndBusyCursor();
    failureSink_(QStringLiteral("Vorelin"), message);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != portBox_ || refilteringInput_) {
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

QPushButton* MainWindow::Button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

} // namespace vorelin
