// The web link: the shell request it makes, and the thread it makes it on.
#include <gtest/gtest.h>

#include "app/open_link.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_locale.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"

namespace pv {
namespace {

TEST(LinkRules, VerbAndFileOfTheShellRequest) {
    struct Case {
        std::u16string url, verb, file;
    };
    const Case cases[] = {
        {u"www.example.com", u"open", u"http://www.example.com"},
        {u"https://www.example.com/a", u"open", u"https://www.example.com/a"},
        {u"mailto:me@example.com", u"open", u"mailto:me@example.com"},
        {u"FILE://C:/readme.txt", u"", u"FILE://C:/readme.txt"},
        {u"file:///C:/x", u"", u"file:///C:/x"},
        {u"MAILTO:me@example.com", u"open", u"http://MAILTO:me@example.com"},
        {u"ftp://host", u"open", u"ftp://host"},
    };
    for (const Case& c : cases) {
        const TLinkRequest r = LinkRequestFor(c.url);
        // Streams the URL's length to tell the failing case apart without printing UTF-16 text.
        EXPECT_EQ(r.Verb, c.verb) << c.url.size();
        EXPECT_EQ(r.File, c.file);
    }
}

// By the time `OpenLink` returns, one worker has started and exactly one request is recorded: no
// owner window, no parameters, `sw::kShow`, and the file built by `LinkRequestFor`'s rules.
TEST(LinkRules, OpenLinkMakesOneShellRequestOnItsOwnThread) {
    fake::ResetFakes();
    fake::ResetAutostartFakes();
    fake::ResetShellFake();
    OpenLink(u"www.example.com");
    EXPECT_EQ(fake::Workers().started, 1);
    ASSERT_EQ(fake::ShellRequests().requests.size(), 1u);
    const TShellRequest& r = fake::ShellRequests().requests[0];
    EXPECT_EQ(r.Owner, 0u);
    EXPECT_EQ(r.Verb, u"open");
    EXPECT_EQ(r.File, u"http://www.example.com");
    EXPECT_EQ(r.Parameters, u"");
    EXPECT_EQ(r.Show, sw::kShow);
}

}  // namespace
}  // namespace pv
