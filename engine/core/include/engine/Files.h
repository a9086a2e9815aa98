#pragma once
// Replacing a file whole: the bytes go to a fresh temporary beside the target (created exclusively,
// so a planted link or a leftover file of that name is never followed), are flushed to the disk,
// and then renamed over the target; the folder is synced after the rename. A reader sees the old
// file or the new one, never a part, and a kill at any moment leaves one of the two.
#include <string>
#include <string_view>

namespace engine {

// False with `error` set when the folder is missing, the target is a folder, or a write, flush or
// rename fails; the temporary is removed then and the old file stays. The new file gets `mode`
// under the process's umask (0600 for a file only its user may read).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         unsigned mode = 0666);

}  // namespace engine
