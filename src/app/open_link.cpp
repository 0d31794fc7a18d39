#include "app/open_link.h"

#include "base/text.h"
#include "platform/shell.h"
#include "platform/threads.h"

namespace pv {

TLinkRequest LinkRequestFor(const std::u16string& url) {
    TLinkRequest r{u"open", url};
    if (LowerCaseText(url).rfind(u"file://", 0) == 0) {
        r.Verb.clear();  // the file's default action
    } else if (url.rfind(u"mailto:", 0) != 0 && url.find(u"://") == std::u16string::npos) {
        r.File = u"http://" + url;
    }
    return r;
}

void OpenLink(const std::u16string& url) {
    // The case mapping runs here, on the main thread; the thread only makes the request.
    const TLinkRequest link = LinkRequestFor(url);
    Threads().StartDetached([link] {
        TShellRequest request;
        request.Verb = link.Verb;
        request.File = link.File;
        request.Show = sw::kShow;
        Shell().Execute(request);
    });
}

}  // namespace pv
