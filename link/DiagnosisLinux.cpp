// The device node's owners and this process's user and groups, from the POSIX user and group calls.
#include "Diagnosis.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vorelin {

std::optional<GroupFacts> ReadProcessGroups(const QString& device)
{
    struct stat info { };
    // stat() follows links, so a device given by a link is judged by the node behind it.
    if (::stat(QFile::encodeName(device).constData(), &info) != 0) {
        return std::nullopt;
    }
    const passwd* user = ::getpwuid(::geteuid());
    if (user == nullptr) {
        return std::nullopt;
    }
    GroupFacts facts;
    facts.deviceGroup = info.st_gid;
    facts.userName = QString::fromLocal8Bit(user->pw_name);
    facts.userPrimaryGroup = user->pw_gid;
    // A size of 0 only asks how many groups there are; the second call fills the vector. A failure
    // of either returns -1, which the clamping turns into an empty list.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int got = ::getgroups(count, groups.data());
    groups.resize(static_cast<std::size_t>(std::max(got, 0)));
    facts.processGroups.assign(groups.begin(), groups.end());
    // POSIX leaves open whether getgroups() includes the effective group, so it is added here. A
    // duplicate does no harm, as the list is only searched.
    facts.processGroups.push_back(::getegid());
    return facts;
}

std::optional<DeviceAccess> ReadNodeAccess(const QString& device)
{
    struct stat info { };
    if (::stat(QFile::encodeName(device).constData(), &info) != 0) {
        return std::nullopt;
    }
    DeviceAccess access;
    const group* owner = ::getgrgid(info.st_gid);
    access.group = owner != nullptr ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
    // Both bits must be set: mode 0660 passes, 0640 does not, since a serial port is opened for
    // reading and writing.
    access.groupMayOpen = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    const passwd* user = ::getpwuid(::geteuid());
    access.userName = user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
    return access;
}

} // namespace vorelin
