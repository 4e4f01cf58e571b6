// The platform this build runs on: the one place that looks at the compiler's platform macros.
#pragma once

namespace vorelin {

// Rules that differ between platforms take one of these as a parameter, so that every branch is
// tested in every build.
enum class Platform { Linux, Windows };

#ifdef _WIN32
inline constexpr Platform kThisPlatform = Platform::Windows;
#else
inline constexpr Platform kThisPlatform = Platform::Linux;
#endif

} // namespace vorelin
