// The failure message as the operator meets it: the window's own modal box, over a pty registered as COM4.
#include "WindowHarness.h"

#include "Messages.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <functional>
#include <memory>

using vorelin::testing::Registry;
using vorelin::testing::WindowHarness;

namespace {

constexpr int kPatienceMs = 5000;

QMessageBox* OpenBox(const QWidget& window)
{
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("failure"));
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// The box is modal: its own event loop runs while it is up, so what the operator would do meanwhile
// is done from a timer in that loop. `act` is called once with the box when it shows; if the box is
// still up after the patience runs out it is closed, so that a box that never goes fails the test
// rather than hanging it.
class WhileUp : public QObject {
public:
    WhileUp(QWidget& window, std::function<void(QMessageBox&)> act)
        : window_(window)
        , act_(std::move(act))
    {
        connect(&poll_, &QTimer::timeout, this, &WhileUp::Look);
        poll_.start(5);
    }

    QString text; // what the box said, as it showed it
    bool shown = false;
    bool outlived = false; // still up when the patience ran out

private:
    void Look()
    {
        QMessageBox* box = OpenBox(window_);
        if (box == nullptr) {
            return;
        }
        if (!shown) {
            shown = true;
            text = box->text();
            since_.start();
            act_(*box);
        } else if (since_.elapsed() > kPatienceMs) {
            outlived = true;
            box->done(QMessageBox::Ok);
        }
    }

    QWidget& window_;
    std::function<void(QMessageBox&)> act_;
    QTimer poll_;
    QElapsedTimer since_;
};

// The first character of each line `text` is laid out in at `width`, as a word-wrapping label lays it.
QList<int> LineStarts(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

} // namespace

class FailureBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registry_ = std::make_unique<Registry>(); }
    void init()
    {
        h_ = std::make_unique<WindowHarness>(*registry_);
        h_->window->SetFailureSink({}); // the window's own box, not the harness's list
    }
    void cleanup() { h_.reset(); }

    void lossMessageGoesWhenTheSameBoardIsBack();
    void quotedNamesAreNeverBroken_data();
    void quotedNamesAreNeverBroken();

private:
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<WindowHarness> h_;
};

// Board lost, the message up, the board back: the message goes by itself, the status line names the
// port, and nothing went on the line.
void FailureBoxTest::lossMessageGoesWhenTheSameBoardIsBack()
{
    h_->Click("Comm_Start");
    QVERIFY(h_->link->IsOpen());
    WhileUp up(*h_->window, [this](QMessageBox&) { h_->ReplaceDevice(); });
    h_->pty->CloseMaster();
    QTRY_VERIFY_WITH_TIMEOUT(up.shown && OpenBox(*h_->window) == nullptr, 2 * kPatienceMs);
    QVERIFY2(up.text.contains(QStringLiteral("接続が切れました")), qPrintable(up.text));
    QVERIFY2(!up.outlived, "the loss message stayed up after the board came back");
    QCOMPARE(h_->LabelText("Label12"), QStringLiteral("Now Comm Port:COM4"));
    QVERIFY(h_->link->IsOpen());
    QCOMPARE(QByteArray::fromStdString(h_->pty->ReadRest()), QByteArray());
    // Answered by nobody, and gone for good: the next message is a box of its own.
    QVERIFY(h_->window->findChild<QMessageBox*>(QStringLiteral("failure")) == nullptr);
    h_->Click("GO");
    QCOMPARE(QByteArray::fromStdString(h_->pty->Read(1)), QByteArray("x"));
}

void FailureBoxTest::quotedNamesAreNeverBroken_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    using vorelin::LinkError;
    using vorelin::LinkFacts;
    using vorelin::LinkFailure;
    LinkFacts lost;
    lost.port = 4;
    lost.device = QStringLiteral("/dev/pts/3");
    lost.awaitingReturn = true;
    LinkFacts probed = lost;
    probed.trap = vorelin::DeviceTrap::ModemManagerProbing;
    const auto message = [](LinkFailure failure, const LinkFacts& facts,
                             vorelin::Platform platform = vorelin::Platform::Linux) {
        return vorelin::FailureMessage(LinkError(failure, facts), platform);
    };
    LinkFacts radio;
    radio.port = 5;
    radio.bluetoothPort = true;
    QTest::newRow("lost") << message(LinkFailure::Lost, lost) << QStringLiteral("「通信開始」");
    QTest::newRow("busy, ModemManager") << message(LinkFailure::Busy, probed) << QStringLiteral("「通信開始」");
    QTest::newRow("not open") << message(LinkFailure::NotOpen, {}) << QStringLiteral("「通信開始」");
    QTest::newRow("a name with a space") << message(LinkFailure::RadioLinkDown, radio, vorelin::Platform::Windows)
                                         << QStringLiteral("「Bluetooth とデバイス」");
}

// At every width the box may take, no line starts inside a quoted name; and the characters that hold
// it together take no room.
void FailureBoxTest::quotedNamesAreNeverBroken()
{
    QFETCH(QString, message);
    QFETCH(QString, name);
    QString shownText;
    QFont font;
    WhileUp up(*h_->window, [&](QMessageBox& box) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        shownText = label->text();
        font = label->font();
        box.done(QMessageBox::Ok);
    });
    h_->window->ShowFailure(message);
    // The box opens once the call that failed has returned.
    QVERIFY(!up.shown);
    QTRY_VERIFY_WITH_TIMEOUT(up.shown && OpenBox(*h_->window) == nullptr, 2 * kPatienceMs);

    QString read = shownText;
    read.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
    QCOMPARE(read, message);
    const QString kept = vorelin::KeepQuotesWhole(name);
    QList<qsizetype> places;
    for (qsizetype at = shownText.indexOf(kept); at >= 0; at = shownText.indexOf(kept, at + 1)) {
        places << at;
    }
    QVERIFY2(!places.isEmpty(), qPrintable(shownText));
    const QFontMetricsF metrics(font);
    QCOMPARE(metrics.horizontalAdvance(kept), metrics.horizontalAdvance(name));
    const int nameWidth = qCeil(metrics.horizontalAdvance(name));
    for (int width = nameWidth; width <= 700; ++width) {
        for (const int start : LineStarts(shownText, font, width)) {
            for (const qsizetype at : places) {
                QVERIFY2(start <= at || start >= at + kept.size(),
                    qPrintable(QStringLiteral("%1 broken at width %2").arg(name).arg(width)));
            }
        }
    }
}

QTEST_MAIN(FailureBoxTest)
#include "FailureBoxTest.moc"
