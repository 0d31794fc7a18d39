#include "settings/paths_and_text.h"

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/utf.h"
#include "settings/options.h"

namespace pv {

bool IsPathDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string IncludeTrailingPathDelimiter(std::u16string_view path) {
    std::u16string result(path);
    if (result.empty() || !IsPathDelimiter(result.back())) result += kPathDelim;
    return result;
}

std::u16string ExtractFilePath(std::u16string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1];
        if (IsPathDelimiter(c) || c == u':') return std::u16string(path.substr(0, i));
    }
    return {};
}

std::u16string ExeFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(App().ExePath())); }

std::u16string GetSpecialFolder(int csidl) { return Files().SpecialFolderPath(csidl); }

namespace {
// The executable's folder in a portable run, empty otherwise; set only at process start and end.
std::u16string& ChosenPortableFolder() {
    static std::u16string folder;
    return folder;
}
}  // namespace

std::u16string PortableDataFolder(std::u16string_view exeFolder) {
    if (exeFolder.empty()) return {};
    std::u16string folder = IncludeTrailingPathDelimiter(exeFolder);
    if (!Files().FileExists(folder + kOptsFileName)) return {};
    return folder;
}

void ChooseDataFolder() { ChosenPortableFolder() = PortableDataFolder(ExtractFilePath(App().ExePath())); }

void ForgetDataFolderChoice() noexcept { ChosenPortableFolder().clear(); }

std::u16string GetDataFolder() {
    if (!ChosenPortableFolder().empty()) return ChosenPortableFolder();
    const std::u16string folder = IncludeTrailingPathDelimiter(GetSpecialFolder(kCsidlLocalAppData)) + kDataFolderName;
    IFiles& files = Files();
    if (!files.DirectoryExists(folder) && !files.CreateDir(folder)) return ExeFolder();
    return folder;
}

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

std::u16string_view TrimText(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return s.substr(b, e - b);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(text.substr(start, i - start));
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out(bytes.size() / 2, u'\0');  // an odd last byte is no character
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    }
    return out;
}

std::string EncodeUtf16Le(std::u16string_view text) {
    std::string out(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
}

std::u16string DecodeByBom(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
    return Locale().DecodeAnsi(bytes);
}

namespace {
// The mapping keeps the length; a service that broke that would misplace every later character.
std::u16string SameLengthOr(std::u16string mapped, std::u16string_view original) {
    if (mapped.size() != original.size()) return std::u16string(original);
    return mapped;
}
}  // namespace

std::u16string LowerCaseText(std::u16string_view text) {
    if (text.empty()) return {};
    return SameLengthOr(Locale().LowerCase(text), text);
}

std::u16string UpperCaseText(std::u16string_view text) {
    if (text.empty()) return {};
    return SameLengthOr(Locale().UpperCase(text), text);
}

}  // namespace pv
