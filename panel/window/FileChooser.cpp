// The journal's file dialogs: their first folder, the folder last used, and Qt's settings left alone.
#include "FileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vorelin {
namespace {

// As QFileDialog names them.
const QString kQtOrganisation = QStringLiteral("QtProject");
const QString kDialogGroup = QStringLiteral("FileDialog");

bool Exists(const QtSettingsHome& home)
{
    if (home.kind == QtSettingsHome::Kind::File) {
        return QFileInfo::exists(home.path);
    }
    // The registry key counts as existing when its parent lists it among its direct subkeys.
    return QSettings(home.path, QSettings::NativeFormat).childGroups().contains(home.key);
}

void Remove(const QtSettingsHome& home)
{
    if (home.kind == QtSettingsHome::Kind::File) {
        QFile::remove(home.path);
        return;
    }
    QSettings parent(home.path, QSettings::NativeFormat);
    parent.remove(home.key);
}

} // namespace

QtSettingsHome QtSettingsHomeOf(const QString& settingsFileName, Platform platform)
{
    if (platform == Platform::Linux) {
        return {QtSettingsHome::Kind::File, settingsFileName, {}};
    }
    // "\HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults": the organisation's key, under Software.
    const QStringList keys = settingsFileName.split(u'\\', Qt::SkipEmptyParts);
    // Skipping empty parts drops the leading backslash, so the example in the comment above gives
    // four keys with the organisation at index 2: path "HKEY_CURRENT_USER\Software", key
    // "QtProject".
    const qsizetype organisation = keys.indexOf(kQtOrganisation);
    // -1 means the name is absent, 0 that it has no parent; both give an empty path, which the
    // constructor below takes as nothing to remove.
    if (organisation < 1) {
        return {QtSettingsHome::Kind::RegistryKey, {}, {}};
    }
    return {QtSettingsHome::Kind::RegistryKey, keys.first(organisation).join(u'\\'), keys.at(organisation)};
}

QtDialogSettingsKept::QtDialogSettingsKept()
{
    QSettings settings(QSettings::UserScope, kQtOrganisation);
    home_ = QtSettingsHomeOf(settings.fileName(), kThisPlatform);
    // Noted before a dialog can write anything. An empty path counts as existing, so the
    // destructor never calls Remove() on it.
    homeExisted_ = home_.path.isEmpty() || Exists(home_);
    groupExisted_ = settings.childGroups().contains(kDialogGroup);
    settings.beginGroup(kDialogGroup);
    // allKeys() also returns keys of nested groups, as "sub/key" relative to this group, so
    // writing them back under the same group restores the nesting.
    for (const QString& key : settings.allKeys()) {
        group_.insert(key, settings.value(key));
    }
}

QtDialogSettingsKept::~QtDialogSettingsKept()
{
    {
        QSettings settings(QSettings::UserScope, kQtOrganisation);
        // The whole group goes first, or keys the dialog added would survive beside the restored
        // ones.
        settings.remove(kDialogGroup);
        if (groupExisted_) {
            settings.beginGroup(kDialogGroup);
            for (auto each = group_.cbegin(); each != group_.cend(); ++each) {
                settings.setValue(each.key(), each.value());
            }
            settings.endGroup();
        }
        // Written out before the block ends, so that no pending change of this object can bring
        // the home back after Remove().
        settings.sync();
    }
    if (!homeExisted_) {
        Remove(home_);
    }
}

QString FileChooser::SaveName(QWidget* parent, const QString& title, const QString& name, const QString& kinds) const
{
    // Must be a named local: it lives until the modal dialog has returned, and its destructor then
    // undoes what the dialog wrote.
    const QtDialogSettingsKept kept;
    return QFileDialog::getSaveFileName(parent, title, QDir(StartFolder()).filePath(name), kinds);
}

QString FileChooser::OpenName(QWidget* parent, const QString& title, const QString& kinds) const
{
    const QtDialogSettingsKept kept;
    return QFileDialog::getOpenFileName(parent, title, StartFolder(), kinds);
}

void FileChooser::Used(const QString& path)
{
    lastFolder_ = QFileInfo(path).absolutePath();
}

QString FileChooser::StartFolder() const
{
    // Never the program's own folder or the one it was started in: on Windows that is Program Files,
    // which the uninstaller must leave as it found it.
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) {
        // Checked at each call, since the folder may have been deleted or unmounted since its last
        // use.
        return lastFolder_;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace vorelin
