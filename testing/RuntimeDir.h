// A private runtime directory for one test: XDG_RUNTIME_DIR points at it while it lives, and back after.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace vorelin::testing {

// Port registrations and Qt's runtime files go there, so that a run sees none of another's and
// leaves nothing behind; what the variable held before (or that it was unset) comes back.
class RuntimeDir {
public:
    RuntimeDir()
        : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        , saved_(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (!dir_.isValid()) {
            throw std::runtime_error("cannot make a temporary runtime directory");
        }
        // Qt refuses a runtime directory that others may read.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }

    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    ~RuntimeDir()
    {
        if (had_) {
            qputenv("XDG_RUNTIME_DIR", saved_);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }

    [[nodiscard]] QString path() const { return dir_.path(); }

private:
    bool had_;
    QByteArray saved_;
    QTemporaryDir dir_;
};

} // namespace vorelin::testing
