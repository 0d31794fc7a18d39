#include "platform/linux/registry.h"

#include <exception>

namespace pv {
namespace linuxnet {

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

bool SameRegistryPath(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

bool TLinkRegistryReader::ReadKeys(std::vector<TGuid>& keys) {
    if (Keys_.Newest(keys)) return true;
    // No table was read yet: read one here. It counts as the newest, as any table read does.
    const std::lock_guard<std::mutex> guard(Lock_);
    if (!Reader_) Reader_ = MakeReader_();
    std::vector<TMibIfRow2> rows;
    if (Reader_->Table.Read(rows) != 0) return false;
    Keys_.Publish(rows);
    Reader_.reset();  // from now on the interface-table service keeps the keys new
    return Keys_.Newest(keys);
}

bool TLinkRegistryReader::SubkeyNames(const std::u16string& path, std::vector<std::u16string>& names) {
    if (!SameRegistryPath(path, kTcpipInterfacesKey)) return false;
    try {
        std::vector<TGuid> keys;
        if (!ReadKeys(keys)) return false;
        std::vector<std::u16string> read;
        read.reserve(keys.size());
        for (const TGuid& key : keys) read.push_back(GuidToString(key));
        names.swap(read);
        return true;
    } catch (const std::exception&) {
        return false;  // as a key that cannot be opened: the names stay as they were
    }
}

}  // namespace linuxnet

template <>
IRegistryReader& DefaultService<IRegistryReader>() {
    static linuxnet::TLinkRegistryReader service(linuxnet::SystemLinkKeys());
    return service;
}

}  // namespace pv
