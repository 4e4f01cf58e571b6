// Where numbered ports are registered: COMn links in a per-user directory, each optionally owned by a lock.
#pragma once

#include <QString>

#include <vector>

namespace vorelin {

// A link COMn in the per-user registration directory, pointing at a device.
struct PortRegistration {
    int number;
    QString device;
};

// <runtime location>/vorelin; empty when Qt knows no runtime location.
[[nodiscard]] QString RegistrationDirectory();

// "COMn", the link that registers number n.
[[nodiscard]] QString RegistrationLinkName(int number);

// "COMn.lock", beside the link: the QLockFile its owner holds for as long as the registration is true.
[[nodiscard]] QString RegistrationLockName(int number);

// The registrations that hold now: every COMn link without an owner lock, and those whose owner is alive.
// A registration whose owner has died is skipped, and its link and lock are removed where we may.
[[nodiscard]] std::vector<PortRegistration> ReadRegistrations();
[[nodiscard]] std::vector<PortRegistration> ReadRegistrations(const QString& directory);

} // namespace vorelin
