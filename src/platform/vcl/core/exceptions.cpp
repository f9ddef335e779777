/*
 * Builds the texts of the error classes' messages. Format measures a printf-style result in a
 * first pass, then writes it into a string of that size. Each factory fills its one fixed pattern,
 * and the file ones add the system's text for the errno value.
 */
#include "platform/vcl/core/exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vcl {

std::string Format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    // The measuring call consumes its va_list, so it works on a copy and args stays unread for the
    // writing pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    // A result of zero (an empty message) or a negative one (an encoding error) leaves out empty.
    if (n > 0) {
        // A string's buffer always has room for the terminating NUL past its size.
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), out.size() + 1, pattern, args);
    }
    va_end(args);
    return out;
}

EListError EListError::IndexOutOfBounds(int index) {
    return EListError(Format("List index out of bounds (%d)", index));
}

EFOpenError EFOpenError::ForFile(const std::string& path, int error) {
    return EFOpenError(Format("Cannot open file \"%s\". %s", path.c_str(), std::strerror(error)));
}

EFCreateError EFCreateError::ForFile(const std::string& path, int error) {
    return EFCreateError(
        Format("Cannot create file \"%s\". %s", path.c_str(), std::strerror(error)));
}

EWriteError EWriteError::ForFile(const std::string& path, int error) {
    return EWriteError(
        Format("Cannot write to file \"%s\". %s", path.c_str(), std::strerror(error)));
}

EIniFileException EIniFileException::UnableToWrite(const std::string& path) {
    return EIniFileException(Format("Unable to write to %s", path.c_str()));
}

ERegistryException ERegistryException::FailedToSetData(const std::string& name) {
    return ERegistryException(Format("Failed to set data for '%s'", name.c_str()));
}

} // namespace vcl
