// Finds a window's picture inside a screen's: prints "x y" of its top-left corner, for scripts that
// must know where a compositor put the window: vorelin_find_picture SCREEN.png WINDOW.png
#include <QImage>

#include <cstdio>

namespace {

bool MatchesAt(const QImage& screen, const QImage& window, int left, int top)
{
    for (int y = 0; y < window.height(); ++y) {
        const auto* want = reinterpret_cast<const QRgb*>(window.constScanLine(y));
        const auto* have = reinterpret_cast<const QRgb*>(screen.constScanLine(top + y)) + left;
        for (int x = 0; x < window.width(); ++x) {
            if (have[x] != want[x]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorelin_find_picture SCREEN.png WINDOW.png\n");
        return 2;
    }
    // One format for both, whatever each file holds (a grey X11 grab, a compositor's RGB one).
    const QImage screen = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage window = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull() || window.isNull()) {
        std::fprintf(stderr, "vorelin_find_picture: cannot read %s\n", screen.isNull() ? argv[1] : argv[2]);
        return 2;
    }
    for (int top = 0; top + window.height() <= screen.height(); ++top) {
        for (int left = 0; left + window.width() <= screen.width(); ++left) {
            if (MatchesAt(screen, window, left, top)) {
                std::printf("%d %d\n", left, top);
                return 0;
            }
        }
    }
    std::fprintf(stderr, "vorelin_find_picture: %s is not to be seen pixel for pixel in %s\n", argv[2], argv[1]);
    return 1;
}
