// GoogleTest prints a failing QString as its text, not as QString's bytes.
#pragma once

#include <QString>

#include <ostream>

// In the global namespace, beside QString, where GoogleTest's lookup finds it.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
