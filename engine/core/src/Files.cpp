/*
 * Replaces a file so that a reader finds either the old content or the new, not a mixture. The
 * bytes go to a temporary file in the target's folder, are flushed to disk, and take the target's
 * name through a rename. A failure before or at the rename removes the temporary file, leaves the
 * target as it was and is described in the error text.
 */
#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace engine {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// write may take fewer bytes than asked: if it takes 4,096 of 10,000, the next turn offers the
// remaining 5,904. A call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// The mode is cut by the umask: 0666 under 022 gives 0644.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error, unsigned mode) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The temporary file must share the target's file system for rename to work. A bare file name
    // has no parent, so "." is used.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "the folder " + folder.string() + " does not exist";
        return false;
    }
    // Looks at the link itself, so a link to a folder passes and is replaced by the file.
    if (fs::is_directory(fs::symlink_status(target, ec))) {
        error = "cannot replace " + path + ": it is a folder";
        return false;
    }
    // mkstemp creates the name with O_EXCL: it never opens an existing file or follows a link.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder.string() + ": " + ErrnoText();
        return false;
    }
    const std::string temp(name.data());
    // mkstemp makes the file private; the target gets the asked mode under the process's umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(mode) & 0777 & ~mask);
    bool ok = WriteAll(fd, bytes);
    if (!ok) error = "cannot write " + temp + ": " + ErrnoText();
    // Flushed before the rename, or a power cut could leave the new name on incomplete data.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + temp + ": " + ErrnoText();
    }
    // Closed on failure too, but an earlier error text is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + temp + ": " + ErrnoText();
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot replace " + path + ": " + ErrnoText();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder's entry is on the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace engine
