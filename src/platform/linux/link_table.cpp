#include "platform/linux/link_table.h"

#include <cerrno>

namespace pv::linuxnet {

const TLinkDetails& TLinkTable::DetailsOf(const TLinkRecord& link) {
    TCachedDetails& cached = details_[link.Index];
    if (cached.LastRead == 0 || cached.Name != link.Name) {
        cached.Name = link.Name;
        cached.Details.Hardware = facts_.HasDevice(link.Name);
        cached.Details.Wireless = facts_.IsWireless(link.Name);
        // Only hardware has a model, a driver and a permanent address worth a system call. udev's
        // database is keyed by index in the first network namespace: in another one the same index
        // may be a virtual link, which must not take a device's model.
        cached.Details.Model.clear();
        cached.Details.Driver.clear();
        cached.Details.EthtoolPermanentAddress.clear();
        if (cached.Details.Hardware) {
            cached.Details.Model = facts_.HardwareModel(link.Index);
            cached.Details.Driver = facts_.DriverName(link.Name);
            if (link.PermanentAddress.empty()) cached.Details.EthtoolPermanentAddress = facts_.PermanentAddress(link.Name);
        }
    }
    cached.LastRead = reads_;
    return cached.Details;
}

int TLinkTable::Read(std::vector<TMibIfRow2>& rows) {
    int error = source_.DumpLinks(parser_);
    if (error == 0 && parser_.Interrupted()) error = source_.DumpLinks(parser_);
    if (error != 0) return error;
    if (parser_.State() != TDumpState::Done) return EBADMSG;

    ++reads_;
    links_.swap(parser_.Links());
    std::vector<TLinkDetails> details;
    details.reserve(links_.size());
    for (const TLinkRecord& link : links_) details.push_back(DetailsOf(link));
    // Links gone since the last read leave the cache; an index used again is read afresh.
    std::erase_if(details_, [this](const auto& entry) { return entry.second.LastRead != reads_; });

    const std::vector<TGuid> keys = BuildKeys(links_, details);
    rows.resize(links_.size());
    for (std::size_t i = 0; i < links_.size(); ++i) {
        FillRow(links_[i], details[i], facts_.SpeedMbps(links_[i].Name), rows[i]);
        rows[i].InterfaceGuid = keys[i];
    }
    return 0;
}

}  // namespace pv::linuxnet
