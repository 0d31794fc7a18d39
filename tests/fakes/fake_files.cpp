/*
 * An in-memory file system for the native tests, shared by every test through one function-static
 * instance. Folders live in a set of stripped paths and files in a map keyed by the exact path
 * given, with a write-time map beside it that every write, temporary file or AddFile stamps from
 * one process-wide clock. Each operation first checks its injected failures and read-only sets,
 * then changes the maps, so a failed call leaves them as it found them, apart from the cases its
 * comments name. Most operations append a line to `log`, in call order.
 */
#include "fakes/fake_files.h"

#include <algorithm>

namespace pv {

// The default IFiles resolves to the shared fake, so code under test that asks for the default
// service gets the same state the test set up.
template <> IFiles& DefaultService<IFiles>() { return fake::Disk(); }

namespace fake {

FakeFiles& Disk() {
    static FakeFiles s;
    return s;
}

namespace {
// Both delimiters are accepted, so "C:/a" and "C:\a" split the same way. They still stay different
// keys in `files`.
bool IsDelim(char16_t c) { return c == u'\\' || c == u'/'; }

// Trailing delimiters go, except the one after a drive colon and a lone root. For example,
// "C:\a\\" gives "C:\a", while "C:\" and "\" are kept whole.
std::u16string Strip(std::u16string path) {
    while (path.size() > 1 && IsDelim(path.back()) && path[path.size() - 2] != u':') path.pop_back();
    return path;
}

const char16_t kAccessDenied[] = u"Access is denied.";
const char16_t kPathNotFound[] = u"The system cannot find the path specified.";
const char16_t kDiskFull[] = u"There is not enough space on the disk.";
const char16_t kDeviceError[] = u"The request could not be performed because of an I/O device error.";
const char16_t kSharingViolation[] =
    u"The process cannot access the file because it is being used by another process.";
const char16_t kCannotMoveReplacement[] =
    u"Unable to move the replacement file to the file to be replaced. The file to be replaced has retained its "
    u"original name.";
const char16_t kCannotMoveReplacement2[] =
    u"Unable to move the replacement file to the file to be replaced. The file to be replaced has been renamed "
    u"using the backup name.";

// The clock is never reset and its first tick is 1, so a time of 0 only ever means "no recorded
// time".
std::uint64_t NextWriteTime() {
    static std::uint64_t clock = 0;
    return ++clock;
}

// Moves the time of a file that changes its name along with it.
void MoveWriteTime(std::map<std::u16string, std::uint64_t>& times, const std::u16string& from,
                   const std::u16string& to) {
    // A source without a recorded time gives the new name a time of 0 rather than leaving it
    // without one.
    const auto it = times.find(from);
    const std::uint64_t time = it != times.end() ? it->second : 0;
    if (it != times.end()) times.erase(it);
    times[to] = time;
}
}  // namespace

// Works on the stripped path and cuts at its last delimiter. "C:\a\b" gives "C:\a" and "a" gives
// "". A root is its own parent: "C:\" gives "C:\", which is the stop condition AddDir relies on.
std::u16string ParentOf(const std::u16string& path) {
    const std::u16string p = Strip(path);
    for (std::size_t i = p.size(); i > 0; --i)
        if (IsDelim(p[i - 1])) {
            if (i == 1) return p.substr(0, 1);                       // "\x" -> "\"
            if (i >= 2 && p[i - 2] == u':') return p.substr(0, i);   // "C:\x" -> "C:\"
            return p.substr(0, i - 1);
        }
    return {};
}

bool FakeFiles::DirectoryExists(const std::u16string& path) { return !path.empty() && dirs.count(Strip(path)) != 0; }

void FakeFiles::AddDir(const std::u16string& path) {
    std::u16string p = Strip(path);
    // Climbs towards the root and stops at the first ancestor already in `dirs`, so a second
    // AddDir under a known folder inserts only the new levels. "C:\a\b" on an empty set inserts
    // "C:\a\b", "C:\a" and "C:\", then stops when the root's parent is itself.
    while (!p.empty() && dirs.insert(p).second) {
        const std::u16string parent = ParentOf(p);
        if (parent == p) break;
        p = parent;
    }
}

void FakeFiles::AddFile(const std::u16string& path, const std::string& bytes) {
    AddDir(ParentOf(path));
    files[path] = bytes;
    writeTimes[path] = NextWriteTime();
}

std::optional<TFileStamp> FakeFiles::FileStamp(const std::u16string& path) {
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    const auto time = writeTimes.find(path);
    // A file with no recorded time reports time 0. The size is the byte count of its content.
    return TFileStamp{time != writeTimes.end() ? time->second : 0, it->second.size()};
}

std::vector<std::u16string> FakeFiles::FilesIn(const std::u16string& folder) const {
    std::vector<std::u16string> names;
    const std::u16string f = Strip(folder);
    for (const auto& [path, bytes] : files)
        if (ParentOf(path) == f) names.push_back(path.substr(path.find_last_of(u"\\/") + 1));
    return names;
}

bool FakeFiles::ReadFile(const std::u16string& path, std::string& bytes) {
    // The read is logged before any check, so failed reads show in `log` too. On failure `bytes`
    // is left untouched.
    log.push_back(u"read " + path);
    auto it = files.find(path);
    if (it == files.end() || unreadable.count(path) != 0) return false;
    bytes = it->second;
    return true;
}

TFileResult FakeFiles::WriteFile(const std::u16string& path, const std::string& bytes) {
    log.push_back(u"write " + path);
    const std::u16string folder = ParentOf(path);
    if (!DirectoryExists(folder)) return TFileResult::Failed(kPathNotFound);
    const bool exists = files.count(path) != 0;
    // An existing file in a read-only folder can still be overwritten; only creating a new file
    // there is refused.
    if (readOnlyFiles.count(path) != 0 || (!exists && readOnlyDirs.count(folder) != 0))
        return TFileResult::Failed(kAccessDenied);
    std::string& content = files[path];  // the file is created even when the write fails
    if (failWrites) {
        // A file that already existed keeps both its old content and its old time. A new one is
        // left empty with a fresh time.
        if (!exists) writeTimes[path] = NextWriteTime();
        return TFileResult::Failed(kDiskFull);
    }
    writeTimes[path] = NextWriteTime();
    if (auto stop = writeStopsAfter.find(path); stop != writeStopsAfter.end()) {
        const std::size_t written = std::min(stop->second, bytes.size());
        writeStopsAfter.erase(stop);
        // The target is first grown to the full new length, and then only the first `written`
        // bytes are overwritten. Old "abcdef" with new "XYZ" stopped after 2 gives "XYcdef". Old
        // "ab" with new "WXYZ" stopped after 3 gives "WXY" followed by one zero byte. The entry in
        // `writeStopsAfter` is used up, so the next write to that path succeeds.
        if (content.size() < bytes.size()) content.resize(bytes.size(), '\0');  // the space claimed first
        content.replace(0, written, bytes, 0, written);
        return TFileResult::Failed(kDeviceError);
    }
    content = bytes;
    return {};
}

std::u16string FakeFiles::CreateTempFile(const std::u16string& folder) {
    const std::u16string f = Strip(folder);
    if (!DirectoryExists(f) || readOnlyDirs.count(f) != 0) return {};
    std::u16string path;
    // Counts up from `tempCounter`, which ReplaceFile also advances, and skips names already
    // taken. The empty file is created at once, so a second call cannot return the same path.
    do {
        std::string n = std::to_string(++tempCounter);
        path = f + u"\\pvo" + std::u16string(n.begin(), n.end()) + u".tmp";
    } while (files.count(path) != 0);
    files[path] = {};
    writeTimes[path] = NextWriteTime();
    log.push_back(u"temp " + path);
    return path;
}

TFileResult FakeFiles::ReplaceFile(const std::u16string& target, const std::u16string& replacement,
                                   const std::u16string& backup) {
    log.push_back(u"replace " + target + u" <- " + replacement + u" ~ " + backup);
    auto from = files.find(replacement);
    // A missing replacement is checked before any injected or read-only failure, so it always
    // reports path-not-found.
    if (from == files.end()) return TFileResult::Failed(kPathNotFound);
    if (failReplace || readOnlyFiles.count(target) != 0 || readOnlyDirs.count(ParentOf(target)) != 0)
        return TFileResult::Failed(kAccessDenied);
    if (const auto old = files.find(target); old != files.end()) {
        // The old target leaves its name first: for the backup name, else for one of the system's.
        std::u16string aside = backup;
        if (aside.empty()) {
            const std::string n = std::to_string(++tempCounter);
            aside = ParentOf(target) + u"\\~replaced" + std::u16string(n.begin(), n.end());
        }
        // The injected state is read and reset only when the target already exists. A replace onto
        // a new name leaves it pending for a later replace.
        const TTargetState left = replaceLeavesTarget;
        replaceLeavesTarget = TTargetState::Intact;
        if (left == TTargetState::Removed) {
            // With a backup name nothing has been moved yet, so the maps are untouched and the
            // target is reported intact.
            if (!backup.empty()) return TFileResult::Failed(kCannotMoveReplacement, TTargetState::Intact);
            files.erase(old);
            writeTimes.erase(target);
            return TFileResult::Failed(kCannotMoveReplacement, TTargetState::Removed);
        }
        files[aside] = std::move(old->second);
        files.erase(target);
        MoveWriteTime(writeTimes, target, aside);
        // The target now sits under `aside` (the backup name or "~replaced<n>"), and the
        // replacement keeps its own name.
        if (left == TTargetState::MovedAside) return TFileResult::Failed(kCannotMoveReplacement2, left);
        // Without a backup name the old content is discarded after the move aside. With one, it
        // stays at the backup path with its old time.
        if (backup.empty()) {
            files.erase(aside);
            writeTimes.erase(aside);
        }
    }
    // The replacement's content and time move to the target name together, whether or not a target
    // existed before.
    files[target] = std::move(files.at(replacement));
    files.erase(replacement);
    MoveWriteTime(writeTimes, replacement, target);
    return {};
}

TFileResult FakeFiles::MoveFile(const std::u16string& from, const std::u16string& to) {
    log.push_back(u"move " + from + u" -> " + to);
    auto source = files.find(from);
    // Checks come in a fixed order: a missing source or destination folder, then read-only folders
    // or a read-only destination file, then sharing failures. An existing file at `to` is
    // overwritten.
    if (source == files.end() || !DirectoryExists(ParentOf(to))) return TFileResult::Failed(kPathNotFound);
    if (readOnlyDirs.count(ParentOf(from)) != 0 || readOnlyDirs.count(ParentOf(to)) != 0 ||
        readOnlyFiles.count(to) != 0)
        return TFileResult::Failed(kAccessDenied);
    if (failMoves || heldOpen.count(from) != 0) return TFileResult::Failed(kSharingViolation);
    std::string bytes = std::move(source->second);
    files.erase(source);
    files[to] = std::move(bytes);
    MoveWriteTime(writeTimes, from, to);
    return {};
}

bool FakeFiles::DeleteFile(const std::u16string& path) {
    log.push_back(u"delete " + path);
    // Returns false both for a read-only file or folder and for a path that holds no file.
    if (readOnlyDirs.count(ParentOf(path)) != 0 || readOnlyFiles.count(path) != 0) return false;
    writeTimes.erase(path);
    return files.erase(path) != 0;
}

bool FakeFiles::CreateDir(const std::u16string& path) {
    log.push_back(u"mkdir " + path);
    const std::u16string p = Strip(path);
    const std::u16string parent = ParentOf(p);
    // Creates a single level only, unlike AddDir. It fails for an existing folder, a missing or
    // read-only parent, or an empty path.
    if (p.empty() || dirs.count(p) != 0 || !DirectoryExists(parent) || readOnlyDirs.count(parent) != 0)
        return false;
    dirs.insert(p);
    return true;
}

bool FakeFiles::RemoveDir(const std::u16string& path) {
    const std::u16string p = Strip(path);
    // Only an empty folder is removed: no files directly in it and no subfolder whose parent it
    // is.
    if (dirs.count(p) == 0 || !FilesIn(p).empty()) return false;
    for (const std::u16string& d : dirs)
        if (d != p && ParentOf(d) == p) return false;
    dirs.erase(p);
    return true;
}

// An unset folder id gives an empty path.
std::u16string FakeFiles::SpecialFolderPath(int csidl) {
    auto it = specialFolders.find(csidl);
    return it == specialFolders.end() ? std::u16string() : it->second;
}

}  // namespace fake
}  // namespace pv
