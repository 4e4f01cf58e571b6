// Failed system calls as exceptions.
#include "Errno.h"

#include <cerrno>
#include <system_error>

namespace vorelin::pty {

void ThrowErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace vorelin::pty
