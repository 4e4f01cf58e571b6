// What each step of the panel's start-up costs, in process: main()'s steps in main()'s order, with the
// window's own two font steps taken first so that their cost shows apart from the controls'.
// Prints one line of milliseconds and ends once the window has painted its first frame and set its icon.
#include "BoardLink.h"
#include "Controls.h"
#include "FontsAhead.h"
#include "MainWindow.h"
#include "Messages.h"
#include "PanelAssembly.h"
#include "SerialControl.h"
#include "SessionEnd.h"
#include "Startup.h"
#include "StartupWords.h"
#include "WindowFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QTimer>

#include <cstdio>

namespace {

// Notes when the window paints its first frame and when its icon arrives, then ends the loop.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(const QElapsedTimer& clock)
        : clock_(clock)
    {
    }

    double paintedAt = -1;
    double framePaintedAt = -1;
    double iconAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedAt < 0) {
            paintedAt = Now();
            // The controls paint in the same pass, after the window; the frame is done when the loop turns.
            QTimer::singleShot(0, this, [this] { framePaintedAt = Now(); });
        } else if (event->type() == QEvent::WindowIconChange && paintedAt >= 0 && iconAt < 0) {
            // Qt tells of an icon change when it creates the native window too; ours comes after the frame.
            iconAt = Now();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    [[nodiscard]] double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

    const QElapsedTimer& clock_;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    const auto step = [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double took = now - last;
        last = now;
        return took;
    };

    vorelin::FontsAhead fontsAhead;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorelin"));
    const double application = step();
    // Any of the font configuration's reading that the display connection's wait did not cover.
    fontsAhead.Wait();
    const double fontsRead = step();
    const QStringList translationFolders = vorelin::QtTranslationFolders(
        QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* file : vorelin::kQtTranslations) {
        vorelin::InstallQtTranslations(app, translationFolders, file);
    }
    const double translations = step();

    // The font database and the panel's family, as the window's first font asks for them.
    QFont first(vorelin::InstalledPanelFamily());
    first.setPointSize(9);
    static_cast<void>(QFontMetrics(first).horizontalAdvance(vorelin::NoPortStatus()));
    const double fontDatabase = step();
    static_cast<void>(vorelin::FontToFit(first, vorelin::EveryStatusLine(), 1815 / 15));
    const double statusFont = step();
    // Each control's font, loaded as measuring its caption loads it.
    for (const vorelin::Control& control : vorelin::kControls) {
        if (control.font.points > 0) {
            QFont font(first.family());
            font.setPointSizeF(control.font.points);
            font.setWeight(control.font.bold ? QFont::Bold : QFont::Normal);
            font.setItalic(control.font.italic);
            font.setStretch(QFont::Unstretched);
            static_cast<void>(QFontMetrics(font).boundingRect(
                QString::fromUtf8(control.caption.data(), static_cast<qsizetype>(control.caption.size()))));
        }
    }
    const double controlFonts = step();

    vorelin::PanelAssembly panel;
    vorelin::MainWindow& window = panel.window();
    const double widgets = step();
    vorelin::SessionEnd sessionEnd(window);
    panel.StartUp();
    const double wiring = step();

    FirstFrame frame(clock);
    window.installEventFilter(&frame);
    window.show();
    const double show = step();
    QTimer::singleShot(5000, qApp, &QCoreApplication::quit); // a run that never paints still ends
    QApplication::exec();
    std::printf("application %.2f fonts-read-ahead %.2f translations %.2f font-database %.2f status-font %.2f "
                "control-fonts %.2f widgets %.2f link-and-wiring %.2f show %.2f first-frame %.2f icon %.2f\n",
        application, fontsRead, translations, fontDatabase, statusFont, controlFonts, widgets, wiring, show,
        frame.framePaintedAt - last, frame.iconAt - frame.framePaintedAt);
    return 0;
}
