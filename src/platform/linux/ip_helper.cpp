/*
 * Serves the interface table on Linux: GetIfTable2 reads rows through one guarded TLinkReader,
 * publishes their keys to the shared key list, and hands out a heap table. RowCount and ReadRow
 * read that table until the caller frees it with FreeMibTable. Each successful read replaces the
 * keys that Newest copies out, both under the key list's own lock.
 */
#include "platform/linux/ip_helper.h"

#include <cerrno>
#include <exception>
#include <new>

namespace pv {

// A table GetIfTable2 handed out: it owns its rows until FreeMibTable.
struct RawIfTable {
    std::vector<TMibIfRow2> Rows;
};

namespace linuxnet {

void TLinkKeyList::Publish(const std::vector<TMibIfRow2>& rows) {
    // The keys are gathered before the lock is taken, so the lock covers only the swap, and the
    // old keys leave with the local vector.
    std::vector<TGuid> keys;
    keys.reserve(rows.size());
    for (const TMibIfRow2& row : rows)
        if (row.Type != kIfTypeSoftwareLoopback) keys.push_back(row.InterfaceGuid);
    const std::lock_guard<std::mutex> guard(Lock_);
    Keys_.swap(keys);
    Read_ = true;
}

bool TLinkKeyList::Newest(std::vector<TGuid>& keys) const {
    const std::lock_guard<std::mutex> guard(Lock_);
    if (!Read_) return false;
    keys = Keys_;
    return true;
}

TLinkKeyList& SystemLinkKeys() {
    static TLinkKeyList keys;
    return keys;
}

std::unique_ptr<TLinkReader> TLinkReader::System() {
    return std::make_unique<TLinkReader>(std::make_unique<TRouteSocket>(), std::make_unique<TSystemLinkFacts>());
}

std::uint32_t TLinkIpHelperLibrary::GetIfTable2(RawIfTable*& table) {
    table = nullptr;
    try {
        auto read = std::make_unique<RawIfTable>();
        {
            // Published under the reader's lock, so that an older table never replaces a newer one.
            const std::lock_guard<std::mutex> guard(Lock_);
            // A failed read returns its nonzero errno before Publish, so the key list keeps the
            // previous table's keys and `table` stays null.
            if (const int error = Reader_->Table.Read(read->Rows)) return static_cast<std::uint32_t>(error);
            Keys_.Publish(read->Rows);
        }
        // Ownership passes to the caller only after the lock is released, and FreeMibTable deletes
        // the table again.
        table = read.release();
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (const std::exception&) {
        return EIO;  // nothing may leave the timer's thread
    }
}

void TLinkIpHelperLibrary::FreeMibTable(RawIfTable* table) { delete table; }

std::uint32_t TLinkIpHelperLibrary::RowCount(const RawIfTable* table) {
    return table != nullptr ? static_cast<std::uint32_t>(table->Rows.size()) : 0;
}

void TLinkIpHelperLibrary::ReadRow(const RawIfTable* table, std::uint32_t index, TMibIfRow2& row) {
    if (table == nullptr || index >= table->Rows.size()) {
        row = TMibIfRow2{};
        return;
    }
    row = table->Rows[index];
}

std::unique_ptr<IIpHelperLibrary> TLinkIpHelper::Load() {
    return std::make_unique<TLinkIpHelperLibrary>(TLinkReader::System(), SystemLinkKeys());
}

}  // namespace linuxnet

template <>
IIpHelper& DefaultService<IIpHelper>() {
    static linuxnet::TLinkIpHelper service;
    return service;
}

}  // namespace pv
