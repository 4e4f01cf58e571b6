// Qt's Japanese texts, found the same way installed, unpacked or in the build tree.
#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace vorelin {

// Lists the folders to search for Qt's translation files, the one beside the program first, and
// installs a file from the first folder where it loads; if none has it, a warning and nullptr.
QStringList QtTranslationFolders(const QString& applicationDir, const QString& qtTranslationsDir)
{
    QStringList folders{QDir(applicationDir).filePath(QStringLiteral("translations"))};
    // With an empty folder, load() would look in the current directory.
    if (!qtTranslationsDir.isEmpty()) {
        folders << qtTranslationsDir;
    }
    return folders;
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QStringList& folders, const char* file)
{
    const QString name = QString::fromLatin1(file);
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (translator->load(name, folder)) {
            // installTranslator() takes no ownership: the application deletes its child, and
            // release() stops the unique_ptr from doing so at return.
            translator->setParent(&app);
            QCoreApplication::installTranslator(translator.get());
            return translator.release();
        }
    }
    qWarning("vorelin: %s が見つからないため、Qt の標準の文字（メニューやボタン、ポートの理由）は英語のままです。"
             "Debian では apt-get install qt6-translations-l10n で入ります。",
        file);
    return nullptr;
}

} // namespace vorelin
