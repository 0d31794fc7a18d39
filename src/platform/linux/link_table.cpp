#include "platform/linux/link_table.h"

#include <linux/if_arp.h>

#include <cerrno>

namespace pv::linuxnet {

const TLinkDetails& TLinkTable::DetailsOf(const TLinkRecord& link) {
    TCachedDetails& cached = Details_[link.Index];
    if (cached.LastRead == 0 || cached.Name != link.Name) {
        cached.Name = link.Name;
        cached.Details.Hardware = Facts_.HasDevice(link.Name);
        cached.Details.Wireless = Facts_.IsWireless(link.Name);
        // Only hardware has a model, a driver and a permanent address worth a system call. udev's
        // database is keyed by index in the first network namespace: in another one the same index
        // may be a virtual link, which must not take a device's model.
        cached.Details.Model.clear();
        cached.Details.Driver.clear();
        cached.Details.EthtoolPermanentAddress.clear();
        if (cached.Details.Hardware) {
            cached.Details.Model = Facts_.HardwareModel(link.Index);
            cached.Details.Driver = Facts_.DriverName(link.Name);
            if (link.PermanentAddress.empty()) cached.Details.EthtoolPermanentAddress = Facts_.PermanentAddress(link.Name);
        }
    }
    cached.LastRead = Reads_;
    return cached.Details;
}

bool TLinkTable::MayHaveSpeed(const TLinkRecord& link) {
    // The kernel knows no speed of a link without carrier, and none of the loopback: their files
    // are not read every period.
    return link.HardwareType != ARPHRD_LOOPBACK && link.Carrier.value_or(true);
}

int TLinkTable::Read(std::vector<TMibIfRow2>& rows) {
    int error = Source_.DumpLinks(Parser_);
    if (error == 0 && Parser_.Interrupted()) error = Source_.DumpLinks(Parser_);
    if (error != 0) return error;
    if (Parser_.State() != TDumpState::Done) return EBADMSG;

    ++Reads_;
    Links_.swap(Parser_.Links());
    std::vector<TLinkDetails> details;
    details.reserve(Links_.size());
    for (const TLinkRecord& link : Links_) details.push_back(DetailsOf(link));
    // Links gone since the last read leave the cache; an index used again is read afresh.
    std::erase_if(Details_, [this](const auto& entry) { return entry.second.LastRead != Reads_; });

    const std::vector<TGuid> keys = BuildKeys(Links_, details);
    rows.resize(Links_.size());
    for (std::size_t i = 0; i < Links_.size(); ++i) {
        FillRow(Links_[i], details[i], MayHaveSpeed(Links_[i]) ? Facts_.SpeedMbps(Links_[i].Name) : 0, rows[i]);
        rows[i].InterfaceGuid = keys[i];
    }
    return 0;
}

}  // namespace pv::linuxnet
