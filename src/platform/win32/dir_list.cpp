// Folder listing and whole-file reads.
#include <windows.h>

#include "platform/dir_list.h"
#include "platform/win32/handles.h"
#include "platform/win32/wstr.h"

namespace pv {

namespace {

using win32::U;
using win32::W;

struct FindTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(HANDLE h) { ::FindClose(h); }
};
using UniqueFind = win32::UniqueHandle<HANDLE, FindTraits>;

class Win32DirList : public IDirList {
public:
    std::vector<TDirEntry> List(const std::u16string& folder) override {
        std::vector<TDirEntry> entries;
        std::u16string pattern = folder;
        if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
        pattern += u"*.*";
        WIN32_FIND_DATAW data{};
        UniqueFind find(::FindFirstFileW(W(pattern), &data));
        if (!find) return entries;
        do {
            TDirEntry e;
            e.Name = U(data.cFileName);
            e.Directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            e.Hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
            e.System = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
            entries.push_back(std::move(e));
        } while (::FindNextFileW(find.Get(), &data));
        return entries;
    }

    bool FileExists(const std::u16string& path) override {
        const DWORD attributes = ::GetFileAttributesW(W(path));
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool ReadFile(const std::u16string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) override {
        win32::UniqueFile file(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
            static_cast<unsigned long long>(size.QuadPart) > maxSize)
            return false;
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            DWORD read = 0;
            if (!::ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return false;
            done += read;
        }
        return true;
    }
};

}  // namespace

template <> IDirList& DefaultService<IDirList>() {
    static Win32DirList list;
    return list;
}

}  // namespace pv
