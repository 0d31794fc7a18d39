#include "base/safe_save.h"

#include "base/paths.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace pv {

namespace {
[[noreturn]] void ThrowCannotCreate(const std::u16string& path, const std::u16string& reason) {
    std::u16string message = u"Cannot create file \"" + path + u"\".";
    if (!reason.empty()) message += u" " + reason;
    throw EFileError(std::move(message));
}

// Writes the file over itself. A write that stops midway leaves the new text over the old one's
// tail, so the old content is put back (it fits in the space the file already has), and a file
// that was not there is removed again. Without the old content to put back nothing is written.
TFileResult WriteInPlace(IFiles& files, const std::u16string& path, const std::string& bytes) {
    std::string old;
    const bool existed = files.FileExists(path);
    if (existed && !files.ReadFile(path, old)) return TFileResult::Failed({});
    TFileResult r = files.WriteFile(path, bytes);
    if (!r) {
        if (existed) {
            files.WriteFile(path, old);
        } else {
            files.DeleteFile(path);
        }
    }
    return r;
}
}  // namespace

void SaveFileSafely(const std::u16string& path, const std::string& bytes) {
    IFiles& files = Files();
    const std::u16string folder = ExtractFilePath(path);
    const std::u16string temp = files.CreateTempFile(folder);
    // The old file leaves its name for one of ours, never for one the system would pick, so that
    // every way out below can put it back or delete it.
    const std::u16string backup = temp.empty() ? std::u16string() : files.CreateTempFile(folder);
    if (backup.empty()) {
        if (!temp.empty()) files.DeleteFile(temp);
        // Nothing can be created beside the file (a read-only folder): the file itself may still
        // be writable.
        if (TFileResult r = WriteInPlace(files, path, bytes); !r) ThrowCannotCreate(path, r.Error);
        return;
    }
    TFileResult r = files.WriteFile(temp, bytes);
    if (r) r = files.ReplaceFile(path, temp, backup);
    if (r || r.Target == TTargetState::Intact) {
        files.DeleteFile(backup);  // the old content after a success, an empty file otherwise
        if (r) return;
        files.DeleteFile(temp);
        ThrowCannotCreate(path, r.Error);
    }
    // The old file has left its name (another program held the new one open at the wrong moment),
    // and the temporary file is now the only good copy: it is never deleted before its content
    // stands under the file's name, by a rename or else by a write, or the old file is back there.
    // When all of that fails it stays, and the error names it, so that the settings can be put
    // back by hand.
    if (files.MoveFile(temp, path)) {
        files.DeleteFile(backup);
        return;
    }
    if (WriteInPlace(files, path, bytes)) {
        files.DeleteFile(temp);
        files.DeleteFile(backup);
        return;
    }
    if (r.Target == TTargetState::MovedAside && files.MoveFile(backup, path)) {
        files.DeleteFile(temp);
        ThrowCannotCreate(path, r.Error);
    }
    files.DeleteFile(backup);
    ThrowCannotCreate(path, r.Error + u" The new content is kept in \"" + temp + u"\".");
}

}  // namespace pv
