#pragma once
// The web link, opened by the shell on a worker thread of its own.
#include <string>

namespace pv {

// Opens a link with the shell on a new thread and returns at once.
void OpenLink(const std::u16string& url);

// What the link thread does: the verb and file of its shell request for a link.
struct TLinkRequest {
    std::u16string Verb;
    std::u16string File;
};
TLinkRequest LinkRequestFor(const std::u16string& url);

}  // namespace pv
