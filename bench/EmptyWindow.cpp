// The floor the panel's start-up is held against: a Qt window of the panel's size with one line of
// Japanese and nothing of the panel's (no controls, icon, translations or fitted fonts).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("空の日本語ウィンドウ"));
    window.resize(542, 446);
    auto* label = new QLabel(QStringLiteral("ご自由に動かしてください"), &window);
    label->move(40, 20);
    window.show();
    return QApplication::exec();
}
