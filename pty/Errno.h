// The one way a failed system call becomes an exception, keeping errno as the error code.
#pragma once

#include <string>

namespace vorelin::pty {

// Throws std::system_error with the current errno; `what` names the call that failed.
[[noreturn]] void ThrowErrno(const std::string& what);

} // namespace vorelin::pty
