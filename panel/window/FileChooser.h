// 保存… and 開く…: where their dialogs start, and that Qt's file dialog keeps nothing of its own.
#pragma once

#include "Platform.h"

#include <QMap>
#include <QString>
#include <QVariant>

class QWidget;

namespace vorelin {

// Where Qt keeps a user's own settings of its file dialog: a file (Linux), or a key of the registry
// under its parent (Windows), as QSettings names them.
struct QtSettingsHome {
    enum class Kind { File, RegistryKey };
    Kind kind = Kind::File;
    QString path; // the file, or the parent key
    QString key; // the key under the parent; empty for a file
};
[[nodiscard]] QtSettingsHome QtSettingsHomeOf(const QString& settingsFileName, Platform platform);

// Every QFileDialog, the native one on Windows included, writes its history and its last folder into
// Qt's own user settings as it goes ("QtProject": ~/.config/QtProject.conf, HKCU\Software\QtProject),
// and nothing turns that off. The panel keeps no settings: whatever the dialog wrote goes again, and
// what another program had there is put back as it was.
class QtDialogSettingsKept {
public:
    QtDialogSettingsKept();
    ~QtDialogSettingsKept();
    QtDialogSettingsKept(const QtDialogSettingsKept&) = delete;
    QtDialogSettingsKept& operator=(const QtDialogSettingsKept&) = delete;

private:
    QtSettingsHome home_;
    bool homeExisted_ = false;
    bool groupExisted_ = false;
    QMap<QString, QVariant> group_;
};

// The dialogs of one panel's run: the first starts in the Documents folder, each later one in the
// folder of the file last saved or opened.
class FileChooser {
public:
    [[nodiscard]] QString SaveName(
        QWidget* parent, const QString& title, const QString& name, const QString& kinds) const;
    [[nodiscard]] QString OpenName(QWidget* parent, const QString& title, const QString& kinds) const;
    // A file was saved or opened there.
    void Used(const QString& path);
    [[nodiscard]] QString StartFolder() const;

private:
    QString lastFolder_;
};

} // namespace vorelin
