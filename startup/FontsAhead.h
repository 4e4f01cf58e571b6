// The system's font configuration read on a second thread while Qt connects to the display.
#pragma once

#include <memory>

namespace vorelin {

// Qt reads the font configuration only when the window asks for its first font, after the
// display connection is up; reading it is the biggest single step of start-up (its XML files
// alone took 4 ms here) and needs nothing from Qt. Connecting to the display is mostly waiting on
// the display server, so the configuration is read in that wait instead. fontconfig keeps one
// configuration per process and is safe to start from any thread; Qt then finds it loaded.
// Where Qt uses no fontconfig (Windows), this does nothing.
class FontsAhead {
public:
    FontsAhead();
    ~FontsAhead(); // waits, so that the reading never outlives main()
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

    // Waits until the configuration is read; called before the first font is asked for, so that
    // Qt does not start a second reading of its own while this one runs.
    void Wait();

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace vorelin
