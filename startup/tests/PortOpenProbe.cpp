// Opens a serial device with QSerialPort and says whether it could: the second user of a port.
#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: port_open_probe DEVICE\n");
        return 2;
    }
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "port_open_probe: %s: %s\n", argv[1], qPrintable(port.errorString()));
        return 1;
    }
    port.close();
    return 0;
}
