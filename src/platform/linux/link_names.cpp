/*
 * Lists the system's links as index, name and key. It pairs each link record of a privately owned
 * link table with the row at the same position that the table's Read produced.
 */
#include "platform/linux/link_names.h"

#include <vector>

#include "platform/linux/ip_helper.h"

namespace pv::linuxnet {

namespace {

class TSystemLinkNames : public ILinkNames {
public:
    // The reader is created on the first call. On a failed read this returns false and leaves
    // `links` as it was. Pairing by position holds because the table fills one row per link in the
    // same order.
    bool Read(std::vector<TNamedLink>& links) override {
        if (!Reader_) Reader_ = TLinkReader::System();
        if (Reader_->Table.Read(Rows_) != 0) return false;
        const std::vector<TLinkRecord>& records = Reader_->Table.Links();
        links.clear();
        for (std::size_t i = 0; i < records.size() && i < Rows_.size(); ++i)
            links.push_back({records[i].Index, records[i].Name, Rows_[i].InterfaceGuid});
        return true;
    }

private:
    std::unique_ptr<TLinkReader> Reader_;
    std::vector<TMibIfRow2> Rows_;
};

}  // namespace

std::unique_ptr<ILinkNames> SystemLinkNames() { return std::make_unique<TSystemLinkNames>(); }

}  // namespace pv::linuxnet
