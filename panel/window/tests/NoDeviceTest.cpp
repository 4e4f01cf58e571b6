// The real window, link and controller with no device behind the number: built for every platform,
// and run on Windows (under Wine in the Windows build) where the open goes to COMn itself.
#include "BoardLink.h"
#include "MainWindow.h"
#include "PanelAssembly.h"
#include "RuntimeDir.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vorelin {

class NoDeviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        panel_ = std::make_unique<PanelAssembly>();
        window_ = &panel_->window();
        link_ = &panel_->link();
        window_->SetFailureSink([this](const QString&, const QString& message) { failures_ << message; });
        panel_->StartUp();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup()
    {
        panel_.reset();
        failures_.clear();
    }

    void connectFailsAndEveryButtonStillAnswers_data()
    {
        QTest::addColumn<QString>("number");
        // No machine this runs on has a port behind these numbers; 255 is the highest a port can have.
        QTest::newRow("two hundred") << QStringLiteral("200");
        QTest::newRow("highest") << QStringLiteral("255");
    }

    void connectFailsAndEveryButtonStillAnswers()
    {
        QFETCH(QString, number);
        auto* box = window_->findChild<QLineEdit*>(QStringLiteral("Port_No_box"));
        QVERIFY(box);
        box->setText(number);
        Click("Comm_Start");
        QVERIFY(!link_->IsOpen());
        QCOMPARE(failures_.size(), 1);
        QVERIFY2(failures_.front().contains(QStringLiteral("COM") + number), qPrintable(failures_.front()));

        // With nothing open, each press says so and the window goes on taking presses.
        for (const char* name : {"GO", "Back", "Stop", "Left_Big", "Left_Small", "Right_Big", "Right_Small", "Speed_Up",
                 "Speed_Down", "LED0", "LED1", "LED2", "LED3", "LED4", "LED5", "LED6", "LED7"}) {
            const auto before = failures_.size();
            Click(name);
            QVERIFY2(failures_.size() > before, name);
            QVERIFY(!link_->IsOpen());
        }
        QVERIFY(window_->isVisible());
    }

private:
    void Click(const char* name) const
    {
        auto* button = window_->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Port registrations live in the runtime directory: this run sees none but its own (none at all).
    testing::RuntimeDir runtime_;
    std::unique_ptr<PanelAssembly> panel_;
    MainWindow* window_ = nullptr;
    BoardLink* link_ = nullptr;
    QStringList failures_;
};

} // namespace vorelin

QTEST_MAIN(vorelin::NoDeviceTest)
#include "NoDeviceTest.moc"
