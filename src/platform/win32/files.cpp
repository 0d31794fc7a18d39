// Files and folders on Windows.
#include <windows.h>

#include <shlobj.h>

#include <limits>

#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/wstr.h"

namespace pv {
namespace win32 {
namespace {

// Larger files are not ours to read whole (the settings and language files are a few kilobytes).
constexpr LONGLONG kMaxReadSize = 64ll * 1024 * 1024;
constexpr char16_t kTempPrefix[] = u"pvo";
constexpr unsigned kTempAttempts = 100;

std::u16string SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string result = n != 0 ? U(text, n) : std::u16string();
    if (text != nullptr) ::LocalFree(text);
    while (!result.empty() && (result.back() == u'\r' || result.back() == u'\n' || result.back() == u' '))
        result.pop_back();
    if (result.empty()) {
        // std::to_string, not std::to_wstring: the wide one formats through the C runtime's printf,
        // which would be linked for this one line.
        result = u"System error ";
        for (const char digit : std::to_string(code)) result += static_cast<char16_t>(digit);
    }
    return result;
}

TFileResult LastError() { return TFileResult::Failed(SystemErrorText(::GetLastError())); }

DWORD Attributes(const std::u16string& path) { return ::GetFileAttributesW(W(path)); }

class Win32Files : public IFiles {
public:
    bool ReadFile(const std::u16string& path, std::string& bytes) override {
        UniqueFile file(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > kMaxReadSize) return false;
        std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t done = 0;
        while (done < content.size()) {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(content.size() - done);
            if (!::ReadFile(file.Get(), content.data() + done, want, &got, nullptr)) return false;
            if (got == 0) break;  // the file shrank meanwhile
            done += got;
        }
        content.resize(done);
        bytes = std::move(content);
        return true;
    }

    TFileResult WriteFile(const std::u16string& path, const std::string& bytes) override {
        // OPEN_ALWAYS and truncation after writing: CREATE_ALWAYS would refuse a hidden file, and the
        // old content must stay whole until the new one is.
        UniqueFile file(
            ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return LastError();
        LARGE_INTEGER size{}, end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        if (!::GetFileSizeEx(file.Get(), &size)) return LastError();
        if (end.QuadPart > size.QuadPart) {
            // Claims the space first: a full disk fails here, before any byte of the old content changes.
            if (!::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.Get()))
                return LastError();
            if (!::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return LastError();
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &wrote, nullptr)) return LastError();
            done += wrote;
        }
        if (!::SetEndOfFile(file.Get()) || !::FlushFileBuffers(file.Get())) return LastError();
        return {};
    }

    std::u16string CreateTempFile(const std::u16string& folder) override {
        // A new file of our own making (CREATE_NEW), so that success means the file exists.
        const std::u16string base = folder.empty() || folder.back() == u'\\' || folder.back() == u'/'
                                        ? folder
                                        : folder + u"\\";
        const unsigned seed = ::GetCurrentProcessId() * 7919u + ::GetTickCount();
        for (unsigned i = 0; i < kTempAttempts; ++i) {
            const unsigned number = (seed + i * 40503u) & 0xFFFFu;
            std::u16string path = base + kTempPrefix;
            for (int shift = 12; shift >= 0; shift -= 4) path += u"0123456789abcdef"[(number >> shift) & 0xFu];
            path += u".tmp";
            UniqueFile file(
                ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file) return path;
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {};
        }
        return {};
    }

    TFileResult ReplaceFile(const std::u16string& target, const std::u16string& replacement,
                            const std::u16string& backup) override {
        const DWORD targetAttributes = Attributes(target);
        // A folder in the file's place is never replaced (Wine's ReplaceFileW would move it aside).
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return LastError();
        }
        if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
            // Keeps the target's attributes, security and identity.
            if (::ReplaceFileW(W(target), W(replacement), backup.empty() ? nullptr : W(backup),
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
                return {};
            const DWORD error = ::GetLastError();
            // The replacement could not take the target's name. The first keeps the target under its
            // name when a backup name was given and removes it otherwise; the second leaves it under
            // the backup name, or without one under a name of the system's choosing.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                const bool kept = !backup.empty() && Attributes(target) != INVALID_FILE_ATTRIBUTES;
                return TFileResult::Failed(SystemErrorText(error), kept ? TTargetState::Intact : TTargetState::Removed);
            }
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                return TFileResult::Failed(SystemErrorText(error), TTargetState::MovedAside);
            if (error != ERROR_FILE_NOT_FOUND) return TFileResult::Failed(SystemErrorText(error));
            // The target vanished meanwhile: a plain move serves.
        }
        return MoveFile(replacement, target);
    }

    TFileResult MoveFile(const std::u16string& from, const std::u16string& to) override {
        if (::MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
        return LastError();
    }

    bool DeleteFile(const std::u16string& path) override { return ::DeleteFileW(W(path)) != FALSE; }

    bool FileExists(const std::u16string& path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    std::optional<TFileStamp> FileStamp(const std::u16string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return std::nullopt;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
        TFileStamp stamp;
        stamp.LastWrite = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
        stamp.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        return stamp;
    }

    bool DirectoryExists(const std::u16string& path) override {
        const DWORD a = Attributes(path);
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool CreateDir(const std::u16string& path) override { return ::CreateDirectoryW(W(path), nullptr) != FALSE; }

    bool RemoveDir(const std::u16string& path) override { return ::RemoveDirectoryW(W(path)) != FALSE; }

    std::u16string SpecialFolderPath(int csidl) override {
        wchar_t path[MAX_PATH] = {};
        if (!::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
        return U(path);
    }
};

}  // namespace
}  // namespace win32

template <> IFiles& DefaultService<IFiles>() {
    static win32::Win32Files s;
    return s;
}

}  // namespace pv
