// The window as a real Qt window: layout, fonts, focus, clicks through the window onto a pty, keys.
#include "WindowFonts.h"
#include "WindowHarness.h"

#include "Controls.h"
#include "DriveJournal.h"
#include "GameDevices.h"
#include "Messages.h"
#include "PadReader.h"
#include "PanelButtons.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using vorelin::testing::kSendingButtons;
using vorelin::testing::PanelButton;
using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

// Where a text's pixels fall when drawn with `font` from x = 0, and how many there are.
struct Ink {
    // Measured from the pen position and the top of the text line, so left() is negative when a
    // glyph leans left of where the pen started. Stays a null rectangle if no pixel counts as ink.
    QRect bounds;
    int pixels = 0;
};

// Draws the text black on white and scans the result, because font metrics only predict where ink
// falls. The image has 20 px to the left and half a line above the text, so overhanging ink is
// still caught. With a line height of 20 and an ascent of 16 the baseline lies at y = 26 and the
// line's top at 10, which the scan subtracts again.
Ink InkOf(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) * 2 + 40, metrics.height() * 2, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // The scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(20, metrics.ascent() + metrics.height() / 2, text);
    }
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Light antialiased fringes above this grey level do not count, so a faint edge pixel
            // neither widens the bounds nor adds to the pixel count.
            if (qGray(image.pixel(x, y)) < 160) {
                // Uniting with a null rectangle yields the other one, so the first ink pixel sets
                // the bounds and the origin (0, 0) is not drawn in by mistake.
                ink.bounds |= QRect(x - 20, y - metrics.height() / 2, 1, 1);
                ++ink.pixels;
            }
        }
    }
    return ink;
}

// Every paint of a window's widgets, with how many rows the journal had then (a byte is a row as it
// is written).
class PaintWatch : public QObject {
public:
    // Keeps references, so it must be destroyed before the window and the journal are. Filtering
    // at the application shows it the events of every widget without installing a filter on each;
    // QObject's destructor takes the filter off again.
    PaintWatch(const QWidget& window, const vorelin::DriveJournal& journal)
        : window_(window)
        , journal_(journal)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    struct Paint {
        QString widget;
        std::size_t rows;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter also sees objects that are not widgets; isWidgetType() has to come before the
        // cast. Comparing window() leaves out paints of other top-level windows.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<const QWidget*>(watched)->window() == &window_) {
            // A filter runs before the widget receives the event, so the row count is the one from
            // just before this paint.
            paints.push_back({watched->objectName(), journal_.size()});
        }
        // The base class lets the event through; returning true here would swallow the paint that
        // is being observed.
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget& window_;
    const vorelin::DriveJournal& journal_;
};

struct KeyStroke {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

// Lets a list of key strokes be a column of test data. The macro has to stand outside any
// namespace, hence after the anonymous one is closed.
Q_DECLARE_METATYPE(QList<KeyStroke>)

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controlsMatchTheTable_data();
    void controlsMatchTheTable();
    void japaneseTextUsesAProportionalGothic();
    void windowCarriesOurIconAtEverySize();
    void withoutAPadSdlIsNeverLoaded();
    void windowInstallsThePanelsSubstitutes();
    void narrowingKeepsSizeAndWeight_data();
    void narrowingKeepsSizeAndWeight();
    void captionFitsItsControl_data();
    void captionFitsItsControl();
    void statusLineShowsEveryPortWhole_data();
    void statusLineShowsEveryPortWhole();
    void statusFontIsTheLargestThatFits();
    void focusStartsOnGoAndTabWraps();
    void scriptsPressWhereTheWindowHasTheControl_data();
    void scriptsPressWhereTheWindowHasTheControl();
    void clickAtTheCentreSendsAndShows_data();
    void clickAtTheCentreSendsAndShows();
    void clickPaintsOnlyOnceItsByteHasGone_data();
    void clickPaintsOnlyOnceItsByteHasGone();
    void overlappingControlTakesTheClick_data();
    void overlappingControlTakesTheClick();
    void portBoxKeepsOnlyDigitsTyped_data();
    void portBoxKeepsOnlyDigitsTyped();
    void inputMethodCommitsOnlyDigits_data();
    void inputMethodCommitsOnlyDigits();
    void pasteStillWorksAndConnectDecides();
    void markupFromTheBoardIsShownAsText();
    void resizingMovesNothing();
    void closingFromTheFrameSendsNothing();
    void endClosesAndEnds();
    void failureIsOneWarningTitledWithTheProgram();

private:
    template <typename T = QWidget> [[nodiscard]] T* Control(const char* name) const { return h_->Control<T>(name); }
    void ClickAt(QPoint point) const { h_->ClickAt(point); }
    void Click(const char* name) const { h_->Click(name); }
    [[nodiscard]] QString LabelText(const char* name) const { return h_->LabelText(name); }

    // Shared by all tests, while the harness is replaced for each. Declared before h_, so that it
    // is destroyed after it: the harness is built on a reference to this registry.
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
};

void MainWindowTest::initTestCase()
{
    registry_ = std::make_unique<Registry>();
}

// Qt Test runs this before each data row, not just before each function, so every row starts with
// a fresh window, and a port opened or a label changed by one row does not reach the next.
void MainWindowTest::init()
{
    h_ = std::make_unique<WindowHarness>(*registry_);
}

void MainWindowTest::cleanup()
{
    // Without this the assignment in init() would build the next harness while the previous one
    // still existed, since the old object goes only after the new one is made.
    h_.reset();
}

// One row per control, tagged with its object name, by which the test finds the widget. Places are
// in twips, 15 to a pixel here. A size of 0 points means the control keeps the window's own font,
// and an empty alignment means it is not compared.
void MainWindowTest::controlsMatchTheTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("align");
    QTest::addColumn<QString>("accessibleName");

    const auto row = [](const char* name, const char* kind, const char* text, int left, int top, int width, int height,
                         double points, bool bold, bool italic, const char* align, const char* accessible = "") {
        QTest::newRow(name) << QString::fromUtf8(kind) << QString::fromUtf8(text) << QRect(left, top, width, height)
                            << points << bold << italic << QString::fromUtf8(align) << QString::fromUtf8(accessible);
    };
    row("Label5", "label", "Vorelin", 1200, 0, 5415, 495, 21.75, true, true, "centre");
    row("Label1", "label", "ご自由に動かしてください", 600, 600, 6495, 975, 24, true, false, "centre");
    row("Label7", "label", "LEDの制御", 360, 1200, 1695, 375, 15.75, true, false, "left");
    row("Label3", "label", "右から", 480, 1560, 1335, 255, 12, true, false, "centre");
    row("LEDNumber", "label", "？", 1920, 1560, 615, 255, 12, true, false, "centre");
    row("Label6", "label", "番目のLEDを点灯中", 2400, 1560, 2895, 375, 15.75, true, false, "left");
    // The buttons are 975 twips wide but stand 960 apart, so each covers one pixel column of its
    // neighbour: LED3 starts at 360 + 960 * 3 = 3240 twips, which is 216 px, and is 65 px wide,
    // while LED4 starts at 280.
    for (int n = 0; n < 8; ++n) {
        const std::string name = "LED" + std::to_string(n);
        const std::string caption = std::to_string(n + 1);
        const std::string accessible = "LED " + caption;
        row(name.c_str(), "button", caption.c_str(), 360 + 960 * n, 1920, 975, 975, 21.75, true, false, "",
            accessible.c_str());
    }
    row("Label8", "label", "駆動用モーターの制御", 120, 3000, 3615, 375, 15.75, true, false, "left");
    row("Label2", "label", "方向", 120, 3360, 615, 255, 11.25, true, false, "centre");
    row("Houkou", "label", "？", 840, 3360, 1935, 375, 15.75, true, false, "centre");
    row("GO", "button", "↑", 960, 3720, 975, 975, 18, true, false, "", "前進");
    row("Left_Big", "button", "←大", 0, 4680, 975, 495, 18, true, false, "", "大きく左");
    row("Stop", "button", "止", 960, 4680, 975, 975, 18, true, false, "", "停止");
    row("Right_Big", "button", "大→", 1920, 4680, 975, 495, 18, true, false, "", "大きく右");
    row("Left_Small", "button", "←小", 0, 5160, 975, 495, 18, true, false, "", "小さく左");
    row("Right_Small", "button", "小→", 1920, 5160, 975, 495, 18, true, false, "", "小さく右");
    row("Back", "button", "↓", 960, 5640, 975, 975, 18, true, false, "", "後進");
    row("Label4", "label", "スピード", 3360, 3240, 1575, 375, 14.25, true, false, "centre");
    row("Speed_Up", "button", "SpeedUp", 3000, 3720, 2175, 975, 18, true, false, "");
    row("PWM_Value", "label", "?", 3240, 4920, 1695, 495, 21.75, true, false, "centre");
    row("Speed_Down", "button", "SpeedDown", 3000, 5640, 2175, 975, 18, true, false, "");
    row("Label10", "label", "ポート番号を", 5280, 3360, 1695, 375, 12, false, false, "centre");
    row("Port_No_box", "textbox", "4", 6840, 3240, 1215, 375, 11.25, false, false, "centre", "ポート番号");
    row("Label11", "label", "に変えて", 5880, 3720, 1935, 495, 14.25, false, false, "centre");
    row("Comm_Start", "button", "通信開始", 5520, 4080, 2535, 975, 18, true, false, "");
    row("Label12", "label", "COM Port not Found...", 5760, 5160, 1815, 255, 0, false, false, "left");
    row("END", "button", "終了", 5520, 5640, 2535, 975, 18, true, false, "");
}

// Compares the live widget with its row, in three parts: what all controls share, what depends on
// the kind, then the font. The row's tag must be an existing object name.
void MainWindowTest::controlsMatchTheTable()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, align);
    QFETCH(QString, accessibleName);

    QCOMPARE(h_->window->windowTitle(), QStringLiteral("Vorelin Produced by Team Morvaine"));
    QCOMPARE(h_->window->size(), QSize(542, 446));

    const QWidget* widget = Control(QTest::currentDataTag());
    QCOMPARE(widget->parentWidget(), h_->window);
    // Every number in the table is a multiple of 15, so the integer divisions lose nothing: GO's
    // 960, 3720, 975, 975 become 64, 248, 65, 65.
    QCOMPARE(widget->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));

    Qt::Alignment alignment;
    if (kind == QLatin1String("label")) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // Labels lie over parts of some buttons. This attribute makes both mouse events and
        // childAt() pass through them, on which the click tests below depend.
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLabel*>(label))->text(QAccessible::Name), text);
        alignment = label->alignment();
    } else if (kind == QLatin1String("button")) {
        const auto* button = qobject_cast<const QPushButton*>(widget);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->accessibleName(), accessibleName);
    } else {
        const auto* box = qobject_cast<const QLineEdit*>(widget);
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->accessibleName(), accessibleName);
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLineEdit*>(box))->text(QAccessible::Name),
            accessibleName);
        alignment = box->alignment();
    }
    // Push buttons have an empty entry and match neither branch, so alignment, which was left
    // unset for them, is not compared.
    if (align == QLatin1String("centre")) {
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    } else if (align == QLatin1String("left")) {
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }

    const QFont font = widget->font();
    // The status line's font is chosen to fit its texts and has no fixed size in the table, so the
    // family, size and weight checks below do not apply to it.
    if (points == 0) {
        QCOMPARE(font, h_->window->font());
        return;
    }
    // The table's family, or where it is not installed the substitute that stands in for it.
    QCOMPARE(font.family(), vorelin::InstalledPanelFamily());
    QVERIFY((QStringList{QStringLiteral("ＭＳ Ｐゴシック")} + vorelin::PanelFontSubstitutes()).contains(font.family()));
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
    QCOMPARE(font.italic(), italic);
}

void MainWindowTest::japaneseTextUsesAProportionalGothic()
{
    if (!QFontDatabase::families().contains(QStringLiteral("IPAPGothic"))) {
        QSKIP("fonts-ipafont-gothic is not installed; .ci/run installs it");
    }
    for (const char* name : {"Label1", "Comm_Start", "Port_No_box"}) {
        const QFontInfo info(Control(name)->font());
        QCOMPARE(info.family(), QStringLiteral("IPAPGothic"));
        QVERIFY2(!info.fixedPitch(), name);
    }
    const auto* status = Control<QLabel>("Label12");
    for (const QString& text : {QStringLiteral("COM Port not Found..."), QStringLiteral("Now Comm Port:COM4")}) {
        QVERIFY2(status->fontMetrics().horizontalAdvance(text) <= status->width(), qPrintable(text));
    }
}

// SDL and the libraries it brings cost every start-up milliseconds and megabytes: a panel that no pad
// can reach never loads it, also once it has started to watch for one after its first frame.
void MainWindowTest::withoutAPadSdlIsNeverLoaded()
{
    if (vorelin::PadMayBeAttached()) {
        QSKIP("this machine lists a game device (or the test has SDL), for which the panel loads SDL");
    }
    // Watching starts some time after the window is shown, so this waits for it. The two checks
    // that follow then speak of a reader that is already at work, not of one that has yet to
    // begin.
    QTRY_VERIFY(h_->panel->padReader().Watching());
    QVERIFY(!h_->panel->padReader().Started());
    QVERIFY(!vorelin::SdlInProgram());
}

void MainWindowTest::windowCarriesOurIconAtEverySize()
{
    // Set once the first frame is up.
    QTRY_VERIFY(!h_->window->windowIcon().isNull());
    const QIcon icon = h_->window->windowIcon();
    QList<QSize> sizes = icon.availableSizes();
    // The order in which an icon lists its sizes is not something to rely on, so they are sorted
    // before the comparison.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes,
        QList<QSize>({QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128),
            QSize(256, 256)}));
    // Drawn from our SVG, not an empty or generic picture: the mark's dark frame is at its corner.
    const QImage large = icon.pixmap(QSize(256, 256)).toImage();
    QCOMPARE(large.size(), QSize(256, 256));
    QCOMPARE(large.pixelColor(128, 12), QColor(0x2f, 0x48, 0x58));
}

void MainWindowTest::windowInstallsThePanelsSubstitutes()
{
    // Qt keeps the substitutes in lower case.
    QStringList lower;
    for (const QString& family : vorelin::PanelFontSubstitutes()) {
        lower << family.toLower();
    }
    QCOMPARE(QFont::substitutes(QStringLiteral("ＭＳ Ｐゴシック")), lower);
}

// The widths are relative to the caption as measured on the machine running the test, so the rows
// hold for whichever font is installed. "SpeedDown" has nine letters, so a spare of -9 takes one
// pixel from each, which narrowing can still recover; -200 is beyond it, and the font must then
// stop at its narrowest.
void MainWindowTest::narrowingKeepsSizeAndWeight_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("spare"); // pixels of room beyond the caption's natural width
    QTest::addColumn<bool>("narrowed");
    QTest::addColumn<bool>("fits");
    QTest::newRow("room to spare") << QStringLiteral("Speed_Down") << 20 << false << true;
    // So much room that even letters all as wide as the font's widest would fit: taken unmeasured.
    QTest::newRow("room for the widest letters") << QStringLiteral("Speed_Down") << 400 << false << true;
    QTest::newRow("room for the widest kana") << QStringLiteral("Label1") << 200 << false << true;
    QTest::newRow("exactly its width") << QStringLiteral("Speed_Down") << 0 << false << true;
    QTest::newRow("a pixel per letter short") << QStringLiteral("Speed_Down") << -9 << true << true;
    QTest::newRow("far too little") << QStringLiteral("Speed_Down") << -200 << true << false;
    // An italic's ink leans past its advance; centred with room, that is no reason to narrow it.
    QTest::newRow("centred italic with room") << QStringLiteral("Label5") << 20 << false << true;
}

void MainWindowTest::narrowingKeepsSizeAndWeight()
{
    QFETCH(QString, control);
    QFETCH(int, spare);
    QFETCH(bool, narrowed);
    QFETCH(bool, fits);
    const QWidget* widget = Control(control.toUtf8().constData());
    const QString caption = widget->property("text").toString();
    const QFont table = widget->font();
    // The control's font must not have been narrowed already, or the natural width measured next
    // would be that of a condensed face and the spare pixels would mean something else.
    QVERIFY(table.stretch() == QFont::AnyStretch || table.stretch() == QFont::Unstretched);
    const QFontMetrics natural(table);
    // The larger of the advance and the ink, because a slanted bold caption can draw wider than it
    // advances. Room measured by the advance alone could cut such a caption.
    const int width = std::max({natural.horizontalAdvance(caption), natural.boundingRect(caption).width()}) + spare;

    const QFont font = vorelin::NarrowToFit(table, caption, width, true);
    QCOMPARE(font.family(), table.family());
    QCOMPARE(font.pointSizeF(), table.pointSizeF());
    QCOMPARE(font.weight(), table.weight());
    QCOMPARE(font.italic(), table.italic());
    // AnyStretch is 0 and Unstretched is 100, so a font handed back with AnyStretch would count as
    // narrowed here. NarrowToFit therefore has to return a definite stretch even for a caption
    // that fits.
    QCOMPARE(font.stretch() < QFont::Unstretched, narrowed);
    // Condensed, 75, is the floor: a caption that still does not fit is left too wide instead of
    // being squeezed until it cannot be read.
    QVERIFY(font.stretch() >= QFont::Condensed);
    QCOMPARE(QFontMetrics(font).horizontalAdvance(caption) <= width, fits);
}

// The column says whether the drawn weight is measured too, which is done for the buttons. Labels
// are entered as false even where the table makes them bold.
void MainWindowTest::captionFitsItsControl_data()
{
    QTest::addColumn<bool>("bold");
    for (const char* name : {"Label5", "Label1", "Label7", "Label3", "LEDNumber", "Label6", "Label8", "Label2",
             "Houkou", "Label4", "PWM_Value", "Label10", "Label11", "Label12"}) {
        QTest::newRow(name) << false;
    }
    for (const char* name : {"LED0", "LED1", "LED2", "LED3", "LED4", "LED5", "LED6", "LED7", "GO", "Left_Big", "Stop",
             "Right_Big", "Left_Small", "Right_Small", "Back", "Speed_Up", "Speed_Down", "Comm_Start", "END"}) {
        QTest::newRow(name) << true;
    }
}

// Measures real ink against the room the control gives its text. Everything that is not a push
// button is treated as a label, so a row naming the text box would dereference a null pointer.
void MainWindowTest::captionFitsItsControl()
{
    QFETCH(bool, bold);
    const QWidget* widget = Control(QTest::currentDataTag());
    const QFont font = widget->font();
    QRect room = widget->contentsRect();
    QString text;
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A button's text does not have the whole widget: the style keeps room for the frame and
        // margins, so the style is asked for what is left.
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        text = button->text();
    } else {
        text = qobject_cast<const QLabel*>(widget)->text();
    }
    const Ink ink = InkOf(font, text);
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    // Centred in its room: the drawn text must stay inside it at both ends.
    const int start = (room.width() - advance) / 2;
    // With 100 px of room and an advance of 90 the text starts at 5; ink from -2 to 93 then covers
    // 3 to 98 and passes, while ink reaching 95 would land on 100, one past the last column.
    QVERIFY2(advance <= room.width() && start + ink.bounds.left() >= 0 && start + ink.bounds.right() < room.width(),
        qPrintable(QStringLiteral("%1 px of ink from %2 in %3 px with %4")
                       .arg(ink.bounds.width())
                       .arg(ink.bounds.left())
                       .arg(room.width())
                       .arg(QFontInfo(font).family())));
    QVERIFY2(ink.bounds.height() <= room.height(), qPrintable(QString::number(ink.bounds.height())));
    if (bold) {
        const QFontInfo info(font);
        QVERIFY(info.bold());
        // Bold really drawn bold, not a regular face under a bold name.
        QFont regular = font;
        regular.setWeight(QFont::Normal);
        // At least a tenth more ink is demanded, in integer arithmetic: if the regular face draws
        // 500 pixels, the bold one needs more than 550. A missing bold face replaced by the
        // regular one would draw about the same number and fail.
        QVERIFY2(ink.pixels > InkOf(regular, text).pixels * 11 / 10, qPrintable(info.family()));
    }
}

void MainWindowTest::statusLineShowsEveryPortWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not found") << QStringLiteral("COM Port not Found...");
    // Each number gets a row of its own, since digits may differ in width and the longest text
    // need not be the widest.
    for (int number = 1; number <= 255; ++number) {
        const QString text = QStringLiteral("Now Comm Port:COM%1").arg(number);
        QTest::newRow(qPrintable(text)) << text;
    }
}

// Checks the status line twice: by the metrics of its font, then by pictures of the label. The
// second catches text that is cut although its advance fits.
void MainWindowTest::statusLineShowsEveryPortWhole()
{
    QFETCH(QString, text);
    auto* status = Control<QLabel>("Label12");
    QCOMPARE(status->geometry(), QRect(5760 / 15, 5160 / 15, 1815 / 15, 255 / 15));
    QCOMPARE(status->font(), h_->window->font());
    const QFontMetrics metrics = status->fontMetrics();
    QVERIFY2(metrics.horizontalAdvance(text) <= status->contentsRect().width(),
        qPrintable(QString::number(metrics.horizontalAdvance(text))));
    QVERIFY(metrics.height() <= status->height());

    // As the label itself draws it: a copy with room to spare shows where the text ends, and the
    // status line's own picture must hold it all (its last column blank, its ink the copy's).
    status->setText(text);
    // Three times the status line's 121 px, with the same font, alignment and height, so its ink
    // ends where it would in the real label if nothing were cut off.
    QLabel roomy(text);
    roomy.setFont(status->font());
    roomy.setAlignment(status->alignment());
    roomy.resize(status->width() * 3, status->height());
    const QImage wide = roomy.grab().toImage();
    const QImage own = status->grab().toImage();
    // Gives the last column holding a dark pixel, or -1 for a blank picture, which the check below
    // refuses, so two empty pictures cannot pass as equal.
    const auto inkColumns = [](const QImage& image, int width) {
        int last = -1;
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    last = x;
                }
            }
        }
        return last;
    };
    const int end = inkColumns(wide, wide.width());
    // For a label 121 px wide the last ink may be in column 119 at most, which leaves column 120
    // blank. Ink in the last column could not be told from text that goes on past the edge.
    QVERIFY2(end >= 0 && end < status->width() - 1, qPrintable(QString::number(end)));
    QCOMPARE(inkColumns(own, own.width()), end);
}

void MainWindowTest::statusFontIsTheLargestThatFits()
{
    // The search starts from a prediction; every font in the order of preference, each text measured,
    // says what it must find whatever the prediction guessed.
    const QStringList texts = vorelin::EveryStatusLine();
    QFont base(vorelin::InstalledPanelFamily());
    base.setStretch(QFont::Unstretched);
    std::vector<QFont> preferred;
    // Order matters here: sizes come before stretches, so the list prefers smaller letters to
    // narrower ones. The loop leaves the font at 7 points, and the stretches below are therefore
    // all of that size. Entries 0 to 4 are the sizes 9 to 7, entries 5 to 9 the stretches 95 to
    // 75.
    for (const qreal points : {9.0, 8.5, 8.0, 7.5, 7.0}) {
        base.setPointSizeF(points);
        preferred.push_back(base);
    }
    for (const int stretch : {95, 90, 85, 80, 75}) {
        base.setStretch(stretch);
        preferred.push_back(base);
    }
    // A font qualifies if it shows every text whole, by advance and by ink. The ink test is needed
    // on its own, as a glyph may start left of the pen or end past its advance.
    const auto showsAll = [&](const QFont& font, int width) {
        const QFontMetrics metrics(font);
        return std::all_of(texts.begin(), texts.end(), [&](const QString& text) {
            const QRect ink = metrics.boundingRect(text);
            return metrics.horizontalAdvance(text) <= width && ink.left() >= 0 && ink.right() < width;
        });
    };
    // The loops above left the font at 7 points and a stretch of 75; it is put back so that the
    // search and the natural width start from the usual size.
    base.setPointSize(9);
    base.setStretch(QFont::Unstretched);
    QSet<int> chosen;
    const int natural = QFontMetrics(base).horizontalAdvance(QStringLiteral("Now Comm Port:COM255"));
    // Goes from ten pixels more than the longest port text needs down to half its width, in steps
    // fine enough to pass through each stage of the list.
    for (int width = natural + 10; width >= natural / 2; width -= 2) {
        const auto first =
            std::find_if(preferred.begin(), preferred.end(), [&](const QFont& font) { return showsAll(font, width); });
        const QFont fitted = vorelin::FontToFit(base, texts, width);
        // If nothing fits, the last entry is expected, 7 points at a stretch of 75: the search
        // must still return a usable font.
        const QFont expected = first != preferred.end() ? *first : preferred.back();
        QVERIFY2(fitted.pointSizeF() == expected.pointSizeF() && fitted.stretch() == expected.stretch(),
            qPrintable(QStringLiteral("%1 px: %2 points at %3, expected %4 at %5")
                           .arg(width)
                           .arg(fitted.pointSizeF())
                           .arg(fitted.stretch())
                           .arg(expected.pointSizeF())
                           .arg(expected.stretch())));
        QCOMPARE(fitted.family(), base.family());
        // When no font fits, the index is the list's size, 10, which stands for that outcome in
        // the checks after the loop.
        chosen.insert(static_cast<int>(first - preferred.begin()));
    }
    // Every way out was taken: the usual size, a smaller one, a narrower one, and none at all.
    QVERIFY(chosen.contains(0));
    // Sizes and widths depend on the installed font, so a neighbouring entry is accepted too: 7.5
    // or 7 points here, a stretch of 85 or 80 below.
    QVERIFY(chosen.contains(3) || chosen.contains(4));
    QVERIFY(chosen.contains(7) || chosen.contains(8));
    QVERIFY(chosen.contains(static_cast<int>(preferred.size())));
}

void MainWindowTest::focusStartsOnGoAndTabWraps()
{
    h_->window->activateWindow();
    // A window that is not active has no focus widget, and the check after this and the key clicks
    // would be given a null pointer.
    QVERIFY(QTest::qWaitForWindowActive(h_->window));
    QCOMPARE(QApplication::focusWidget(), Control("GO"));

    const QStringList expected{QStringLiteral("Left_Small"), QStringLiteral("Stop"), QStringLiteral("Back"),
        QStringLiteral("Speed_Up"), QStringLiteral("Speed_Down"), QStringLiteral("Comm_Start"), QStringLiteral("END"),
        QStringLiteral("LED0"), QStringLiteral("LED1"), QStringLiteral("LED2"), QStringLiteral("LED3"),
        QStringLiteral("LED4"), QStringLiteral("LED5"), QStringLiteral("LED6"), QStringLiteral("LED7"),
        QStringLiteral("Left_Big"), QStringLiteral("Right_Small"), QStringLiteral("Right_Big"),
        QStringLiteral("Port_No_box"), QStringLiteral("GO")};
    QStringList visited;
    // Each Tab goes to whichever widget has the focus by then, so one wrong hop shifts all that
    // follow. The list holds twenty stops and ends with GO, where the walk began, so the last one
    // proves that it wraps.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void MainWindowTest::scriptsPressWhereTheWindowHasTheControl_data()
{
    QTest::addColumn<QPoint>("centre");
    for (const vorelin::Control& control : vorelin::kControls) {
        if (control.kind != vorelin::ControlKind::Label) {
            QTest::newRow(std::string(control.name).c_str())
                << QPoint(control.place.CentreX(), control.place.CentreY());
        }
    }
}

// The drills, the benchmarks and the end-to-end scripts press where the control table says; a pointer
// there reaches that control.
void MainWindowTest::scriptsPressWhereTheWindowHasTheControl()
{
    QFETCH(QPoint, centre);
    const QWidget* control = Control(QTest::currentDataTag());
    // The table's own centre arithmetic must round as QRect does. GO covers x 64 to 128 and y 248
    // to 312, so both have to give (96, 280).
    QCOMPARE(centre, control->geometry().center());
    QCOMPARE(h_->window->childAt(centre), control);
}

void MainWindowTest::clickAtTheCentreSendsAndShows_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    // What each button shows; the bytes from the tests' own table, the places from the control table.
    const QHash<QString, QString> directions{{QStringLiteral("GO"), QStringLiteral("前進")},
        {QStringLiteral("Back"), QStringLiteral("後進")}, {QStringLiteral("Stop"), QStringLiteral("停止")},
        {QStringLiteral("Left_Big"), QStringLiteral("大きく左")},
        {QStringLiteral("Left_Small"), QStringLiteral("小さく左")},
        {QStringLiteral("Right_Big"), QStringLiteral("大きく右")},
        {QStringLiteral("Right_Small"), QStringLiteral("小さく右 ")}};
    for (const PanelButton& button : kSendingButtons) {
        const QString name = QString::fromUtf8(button.name);
        QString label = QStringLiteral("Houkou");
        QString text = directions.value(name);
        // Captions count from one and names from zero: LED2 is expected to show "3".
        if (name.startsWith(QLatin1String("LED"))) {
            label = QStringLiteral("LEDNumber");
            text = QString::number(name.mid(3).toInt() + 1);
        } else if (name.startsWith(QLatin1String("Speed_"))) {
            // The text remains empty, as the map has no entry for these buttons. The test sends no
            // reply through the pty, so the label, which starts as "?", is expected to be blank
            // after the click.
            label = QStringLiteral("PWM_Value");
        } else {
            // A sending button that is new to the table but not to the map fails here instead of
            // quietly expecting an empty direction. The comparison is exact, down to the space
            // that ends Right_Small's text.
            QVERIFY2(directions.contains(name), button.name);
        }
        const vorelin::Twips place = vorelin::ControlNamed(button.name).place;
        QTest::newRow(button.name) << QPoint(place.CentreX(), place.CentreY()) << QByteArray(1, button.byte) << label
                                   << text;
    }
}

void MainWindowTest::clickAtTheCentreSendsAndShows()
{
    QFETCH(QPoint, centre);
    QFETCH(QByteArray, byte);
    QFETCH(QString, label);
    QFETCH(QString, text);

    Click("Comm_Start");
    QCOMPARE(LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"));
    QVERIFY(h_->link->IsOpen());

    ClickAt(centre);
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), byte);
    // Reading one byte and then finding nothing more proves that a click sends exactly one, not
    // the same byte twice.
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
    QCOMPARE(LabelText(label.toUtf8().constData()), text);
    QVERIFY2(h_->failures.isEmpty(), qPrintable(h_->failures.join(QLatin1Char('\n'))));
}

void MainWindowTest::clickPaintsOnlyOnceItsByteHasGone_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("byte");
    QTest::newRow("GO, overlapped by four") << QStringLiteral("GO") << QByteArray("x");
    QTest::newRow("Stop") << QStringLiteral("Stop") << QByteArray("s");
    QTest::newRow("LED 3") << QStringLiteral("LED2") << QByteArray("2");
}

// Qt's buttons repaint themselves, and what they overlap, on the press and on the release before they
// report the click: the byte then waited behind those paints. Every paint now comes after the byte,
// and the button is still painted, pressed and let go.
void MainWindowTest::clickPaintsOnlyOnceItsByteHasGone()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, byte);
    Click("Comm_Start");
    QVERIFY(h_->link->IsOpen());
    const vorelin::DriveJournal& journal = h_->panel->journal();
    // Taken after the port is open, so that rows written while connecting are not mistaken for the
    // clicked button's byte. With 4 rows now, each paint must see at least 5.
    const std::size_t before = journal.size();
    PaintWatch watch(*h_->window, journal);

    Click(button.toUtf8().constData());
    // Waits for the button's own paint, which may come after the click returns. Without it the
    // loop below could run over an empty list and pass without having checked anything.
    QTRY_VERIFY(std::any_of(
        watch.paints.begin(), watch.paints.end(), [&](const auto& paint) { return paint.widget == button; }));
    for (const auto& paint : watch.paints) {
        QVERIFY2(paint.rows > before, qPrintable(paint.widget + QStringLiteral(" was painted before the byte went")));
    }
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), byte);
}

// Each point lies inside both controls. Houkou covers y 224 to 248 and GO starts at 248, so (96,
// 248) is the one row of pixels they share there; Label6 and LED2 meet in the same way at y = 128.
void MainWindowTest::overlappingControlTakesTheClick_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("control");
    QTest::newRow("Label11 over Comm_Start") << QPoint(450, 275) << QStringLiteral("Comm_Start");
    QTest::newRow("Label10 under Port_No_box") << QPoint(460, 230) << QStringLiteral("Port_No_box");
    QTest::newRow("Houkou over GO's top pixel") << QPoint(96, 248) << QStringLiteral("GO");
    QTest::newRow("Label6 over LED2") << QPoint(180, 128) << QStringLiteral("LED2");
}

void MainWindowTest::overlappingControlTakesTheClick()
{
    QFETCH(QPoint, point);
    QFETCH(QString, control);

    QCOMPARE(h_->window->childAt(point)->objectName(), control);
    // The text box sends nothing when clicked; taking the focus is the sign that the click reached
    // it.
    if (control == QLatin1String("Port_No_box")) {
        ClickAt(point);
        QCOMPARE(QApplication::focusWidget(), Control("Port_No_box"));
        return;
    }
    Click("Comm_Start");
    ClickAt(point);
    // The port is already open by now. Pressing Comm_Start a second time must send no byte and
    // leave the link open, while the other buttons send one.
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()).size(), control == QLatin1String("Comm_Start") ? 0 : 1);
    QVERIFY(h_->link->IsOpen());
}

void MainWindowTest::portBoxKeepsOnlyDigitsTyped_data()
{
    QTest::addColumn<QList<KeyStroke>>("keys");
    QTest::addColumn<QString>("result");

    // Carries the text apart from the key code, so that characters without a key of their own,
    // such as a full-width digit, can be sent as Key_unknown.
    const auto key = [](int code, const char* text, Qt::KeyboardModifiers modifiers = {}) {
        return KeyStroke{code, QString::fromUtf8(text), modifiers};
    };
    QTest::newRow("letter") << QList<KeyStroke>{key(Qt::Key_A, "a")} << QStringLiteral("4");
    QTest::newRow("space") << QList<KeyStroke>{key(Qt::Key_Space, " ")} << QStringLiteral("4");
    QTest::newRow("enter") << QList<KeyStroke>{key(Qt::Key_Return, "\r")} << QStringLiteral("4");
    QTest::newRow("ctrl+v") << QList<KeyStroke>{key(Qt::Key_V, "\x16", Qt::ControlModifier)} << QStringLiteral("4");
    QTest::newRow("full-width digit") << QList<KeyStroke>{key(Qt::Key_unknown, "１")} << QStringLiteral("4");
    QTest::newRow("kana") << QList<KeyStroke>{key(Qt::Key_unknown, "あ")} << QStringLiteral("4");
    QTest::newRow("digits") << QList<KeyStroke>{key(Qt::Key_0, "0"), key(Qt::Key_9, "9")} << QStringLiteral("409");
    QTest::newRow("backspace") << QList<KeyStroke>{key(Qt::Key_Backspace, "\b")} << QString();
    QTest::newRow("home then digit") << QList<KeyStroke>{key(Qt::Key_Home, ""), key(Qt::Key_1, "1")}
                                     << QStringLiteral("14");
    QTest::newRow("left then delete") << QList<KeyStroke>{key(Qt::Key_Left, ""), key(Qt::Key_Delete, "\x7f")}
                                      << QString();
    QTest::newRow("end after arrows") << QList<KeyStroke>{key(Qt::Key_Left, ""), key(Qt::Key_End, ""),
        key(Qt::Key_2, "2")} << QStringLiteral("42");
}

void MainWindowTest::portBoxKeepsOnlyDigitsTyped()
{
    QFETCH(QList<KeyStroke>, keys);
    QFETCH(QString, result);

    // Something pasteable has to be on the clipboard, or the ctrl+v row would pass even if the
    // shortcut worked: a paste would turn "4" into "499".
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    auto* box = Control<QLineEdit>("Port_No_box");
    box->setFocus();
    // Puts the cursor behind the "4" with nothing selected. With the text selected, typing 0 and 9
    // would replace it and give "09" instead of "409".
    box->end(false);
    for (const KeyStroke& stroke : keys) {
        QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(stroke.key), stroke.text, stroke.modifiers);
    }
    QCOMPARE(box->text(), result);
}

void MainWindowTest::inputMethodCommitsOnlyDigits_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("result");
    QTest::newRow("full-width digits") << QStringLiteral("１２") << QStringLiteral("4");
    QTest::newRow("kanji") << QStringLiteral("四") << QStringLiteral("4");
    QTest::newRow("ascii digits") << QStringLiteral("12") << QStringLiteral("412");
    // The filter works character by character, not on the whole commit: of "1a２3" the 1 and the 3
    // are kept, which gives "413".
    QTest::newRow("mixed") << QStringLiteral("1a２3") << QStringLiteral("413");
}

void MainWindowTest::inputMethodCommitsOnlyDigits()
{
    QFETCH(QString, commit);
    QFETCH(QString, result);

    auto* box = Control<QLineEdit>("Port_No_box");
    box->setFocus();
    box->end(false);
    QInputMethodEvent event;
    event.setCommitString(commit);
    QCoreApplication::sendEvent(box, &event);
    QCOMPARE(box->text(), result);
}

// Pasted text goes into the box unfiltered, unlike typed or committed text, so the check happens
// on connecting: " 004 " is accepted as port 4, while a kanji numeral is refused with one failure.
// The count of 1 at the end also shows that the first connection reported none.
void MainWindowTest::pasteStillWorksAndConnectDecides()
{
    h_->Paste(QStringLiteral(" 004 "));
    QCOMPARE(Control<QLineEdit>("Port_No_box")->text(), QStringLiteral(" 004 "));
    Click("Comm_Start");
    QCOMPARE(LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"));

    h_->Paste(QStringLiteral("四"));
    Click("Comm_Start");
    QCOMPARE(LabelText("Label12"), QStringLiteral("COM Port not Found..."));
    QCOMPARE(h_->failures.size(), 1);
}

void MainWindowTest::markupFromTheBoardIsShownAsText()
{
    Click("Comm_Start");
    const std::string reply = "<b>1</b><img src=\"file:///etc/passwd\">";
    // Written before the click, so that the reply is already waiting on the pty when Speed_Up
    // looks for one.
    h_->pty->Write(reply);
    Click("Speed_Up");
    QCOMPARE(LabelText("PWM_Value"), QString::fromStdString(reply));
    QCOMPARE(Control<QLabel>("PWM_Value")->textFormat(), Qt::PlainText);
}

void MainWindowTest::resizingMovesNothing()
{
    // Keyed by object name, so two children with one name would share an entry and the later
    // geometry would replace the earlier.
    QHash<QString, QRect> before;
    for (const QWidget* child : h_->window->findChildren<QWidget*>()) {
        before.insert(child->objectName(), child->geometry());
    }
    // Larger, maximised and then smaller than the layout: controls must neither stretch or spread
    // with the window nor be pushed together by it. Events are processed between the steps so that
    // each resize takes effect before the next.
    h_->window->resize(900, 700);
    h_->window->showMaximized();
    QCoreApplication::processEvents();
    h_->window->resize(200, 150);
    QCoreApplication::processEvents();
    for (const QWidget* child : h_->window->findChildren<QWidget*>()) {
        QCOMPARE(child->geometry(), before.value(child->objectName()));
    }
}

void MainWindowTest::closingFromTheFrameSendsNothing()
{
    Click("Comm_Start");
    // The counterpart to END: closing by the frame must not emit programEnded, whereas the END
    // button emits it once.
    QSignalSpy ended(h_->window, &vorelin::MainWindow::programEnded);
    QVERIFY(h_->window->close());
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
    QVERIFY(h_->failures.isEmpty());
}

void MainWindowTest::endClosesAndEnds()
{
    Click("Comm_Start");
    QSignalSpy ended(h_->window, &vorelin::MainWindow::programEnded);
    Click("END");
    QCOMPARE(ended.size(), 1);
    QVERIFY(!h_->link->IsOpen());
    QVERIFY(!h_->window->isVisible());
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
}

void MainWindowTest::failureIsOneWarningTitledWithTheProgram()
{
    // No port has been opened here. The direction label still changes, and the press yields a
    // single failure whose text names the caption of Comm_Start, the button that opens the port.
    Click("GO");
    QCOMPARE(LabelText("Houkou"), QStringLiteral("前進"));
    QCOMPARE(h_->failures.size(), 1);
    QCOMPARE(h_->titles.front(), QStringLiteral("Vorelin"));
    QVERIFY(h_->failures.front().contains(QStringLiteral("「通信開始」")));
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
