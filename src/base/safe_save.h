#pragma once
// Files that are never left half-written.
#include <string>

namespace pv {

// Replaces the file's content as a whole: writes a temporary file beside it, then puts that in its
// place, the old file leaving for a second temporary name of ours, so the old file stays intact
// when anything fails; no file but the settings file is left in the folder. Only where no temporary
// file can be created in the folder is the file written in place, and a write failing midway puts
// the old content back. Throws EFileError naming `path`; in the one case where the system had
// already taken the old file away and neither the new content nor the old could be put under its
// name, the temporary file holding the new content is kept and named in the error too.
void SaveFileSafely(const std::u16string& path, const std::string& bytes);

}  // namespace pv
