// Qt's Japanese texts, found the same way installed, unpacked or in the build tree.
#include "Startup.h"

#include "Messages.h"
#include "StartupWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace vorelin {

// Lists the folders to search in order, the one beside the executable first, then loads a
// translation file from the first that has it and gives the installed translator to the
// application.
QStringList QtTranslationFolders(const QString& applicationDir, const QString& qtTranslationsDir)
{
    QStringList folders{QDir(applicationDir).filePath(QStringLiteral("translations"))};
    if (!qtTranslationsDir.isEmpty()) {
        folders << qtTranslationsDir;
    }
    return folders;
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QStringList& folders, const char* file)
{
    const QString name = QString::fromLatin1(file);
    // One translator is tried on each folder in turn; the unique_ptr deletes it when none has the
    // file, and lets go only once the application is its parent.
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (translator->load(name, folder)) {
            translator->setParent(&app);
            QCoreApplication::installTranslator(translator.get());
            return translator.release();
        }
    }
    qWarning("%s", qPrintable(QtTranslationMissingWarning(name)));
    return nullptr;
}

} // namespace vorelin
