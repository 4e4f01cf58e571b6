// The program's start-up pieces that are not the panel: Qt's own texts in Japanese.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class QCoreApplication;
class QTranslator;

namespace vorelin {

// The file of Qt's own Japanese texts (dialog buttons, the line edit's context menu).
inline constexpr const char* kQtTranslation = "qtbase_ja.qm";
// The serial port module's texts (its reasons for a failed open or a lost device), which messages quote.
inline constexpr const char* kQtSerialPortTranslation = "qtserialport_ja.qm";
inline constexpr std::array kQtTranslations{kQtTranslation, kQtSerialPortTranslation};

// Where that file is looked for, first found wins: a translations folder beside the executable,
// as the Windows package ships it, then the Qt installation's own folder.
[[nodiscard]] QStringList QtTranslationFolders(const QString& applicationDir, const QString& qtTranslationsDir);

// Loads one file of Qt's Japanese texts from the first of `folders` that has it, whatever the locale,
// since the whole window is Japanese. Returns the installed translator, owned by `app`, or nullptr
// when none was found (those texts then stay English; the panel works all the same).
QTranslator* InstallQtTranslations(
    QCoreApplication& app, const QStringList& folders, const char* file = kQtTranslation);

} // namespace vorelin
