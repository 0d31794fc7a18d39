// The values an item publishes, made from the program's pictures and tips.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/linux/panel_icon.h"

namespace pv::sni {
namespace {

// Every pixel gets the same ARGB value, and the count is exactly width times height, as
// IsValidPicture requires.
TPicture Solid(int width, int height, std::uint32_t argb) {
    return TPicture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

// The (width, height, bytes) entries of an a(iiay) value.
struct TPixmapEntry {
    int Width;
    int Height;
    std::vector<std::uint8_t> Bytes;
};
// The @ay form gives a new reference per entry, which is unreffed after copying. Element size 1
// matches a byte array.
std::vector<TPixmapEntry> Entries(const glib::TVariant& value) {
    std::vector<TPixmapEntry> entries;
    GVariantIter iter;
    g_variant_iter_init(&iter, value.Get());
    gint32 w = 0;
    gint32 h = 0;
    GVariant* data = nullptr;
    while (g_variant_iter_next(&iter, "(ii@ay)", &w, &h, &data)) {
        gsize n = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &n, 1));
        entries.push_back({w, h, std::vector<std::uint8_t>(bytes, bytes + n)});
        g_variant_unref(data);
    }
    return entries;
}

// Each 0xAARRGGBB pixel goes out as four bytes, alpha first, so 0x80FF4020 becomes 80 FF 40 20.
TEST(PanelIconPixmaps, PixelsGoOutAsAlphaRedGreenBlueBytes) {
    TPicture picture{2, 1, {0x80FF4020u, 0x01020304u}};
    glib::TVariant value = PixmapsValue({picture});
    ASSERT_STREQ(g_variant_get_type_string(value.Get()), "a(iiay)");
    auto entries = Entries(value);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Width, 2);
    EXPECT_EQ(entries[0].Height, 1);
    EXPECT_EQ(entries[0].Bytes, (std::vector<std::uint8_t>{0x80, 0xFF, 0x40, 0x20, 0x01, 0x02, 0x03, 0x04}));
}

// MakePictures calls the maker once per entry of kPanelIconSizes, in order. Blue holds the size,
// so byte 3 of the first pixel shows which picture landed where, and an empty maker gives no
// pictures.
TEST(PanelIconPixmaps, OnePixmapPerSizeInTheMakersOrder) {
    std::vector<int> asked;
    auto pictures = MakePictures([&](int size) {
        asked.push_back(size);
        return Solid(size, size, 0xFF000000u | static_cast<std::uint32_t>(size));
    });
    EXPECT_EQ(asked, (std::vector<int>(kPanelIconSizes.begin(), kPanelIconSizes.end())));
    auto entries = Entries(PixmapsValue(pictures));
    ASSERT_EQ(entries.size(), kPanelIconSizes.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = kPanelIconSizes[i];
        EXPECT_EQ(entries[i].Width, size);
        ASSERT_EQ(entries[i].Bytes.size(), static_cast<std::size_t>(size * size * 4));
        EXPECT_EQ(entries[i].Bytes[3], static_cast<std::uint8_t>(size)) << "blue byte of the first pixel";
    }
    EXPECT_TRUE(MakePictures(TPictureMaker{}).empty());
}

// Valid means positive sides, a width of at most kMaxPictureSize (one more fails), and a pixel
// count exactly width times height. Non-square pictures pass.
TEST(PanelIconPixmaps, PictureValidity) {
    struct Case {
        const char* what;
        TPicture picture;
        bool valid;
    };
    const Case cases[] = {
        {"16 x 16", Solid(16, 16, 0), true},
        {"not square", Solid(24, 16, 0), true},
        {"largest", Solid(kMaxPictureSize, kMaxPictureSize, 0), true},
        {"too wide", Solid(kMaxPictureSize + 1, 1, 0), false},
        {"no width", TPicture{0, 16, {}}, false},
        {"negative", TPicture{-4, -4, std::vector<std::uint32_t>(16)}, false},
        {"pixels missing", TPicture{4, 4, std::vector<std::uint32_t>(15)}, false},
        {"pixels too many", TPicture{4, 4, std::vector<std::uint32_t>(17)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPicture(c.picture), c.valid) << c.what;
}

// SplitTip takes the text up to the first CR, LF or CR LF as a plain UTF-8 title. The rest becomes
// escaped body markup with \n line breaks, and an embedded NUL is dropped from the title.
TEST(PanelIconTip, FirstLineIsTheTitleTheRestTheEscapedBody) {
    struct Case {
        std::u16string tip;
        std::string title;
        std::string body;
    };
    const Case cases[] = {
        {u"eth0", "eth0", ""},
        {u"eth0\r\nSpeed: 1 Gbit/s\r\nSent: 1.00 KB", "eth0", "Speed: 1 Gbit/s\nSent: 1.00 KB"},
        {u"wlan0\nline", "wlan0", "line"},
        {u"a\rb", "a", "b"},
        {u"R&D <lab>\r\n<b>x</b> & y", "R&D <lab>", "&lt;b&gt;x&lt;/b&gt; &amp; y"},
        {u"Kabel \u00fc\r\n\u2193 5 B/s", "Kabel \xc3\xbc", "\xe2\x86\x93 5 B/s"},
        {u"", "", ""},
        {std::u16string(u"na\0me", 5), "name", ""},
    };
    for (const Case& c : cases) {
        TTipText text = SplitTip(c.tip);
        EXPECT_EQ(text.Title, c.title);
        EXPECT_EQ(text.Body, c.body) << "title " << c.title;
    }
}

// The tip value is (icon name, pixmaps, title, body) with an empty name and no pixmaps. The
// iterator taken from the a(iiay) slot belongs to the caller and is freed.
TEST(PanelIconTip, ToolTipValueHasNoIconAndTheTexts) {
    glib::TVariant value = ToolTipValue(TTipText{"eth0", "Sent: 5 B"});
    ASSERT_STREQ(g_variant_get_type_string(value.Get()), "(sa(iiay)ss)");
    const gchar* iconName = nullptr;
    GVariantIter* pixmaps = nullptr;
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    g_variant_get(value.Get(), "(&sa(iiay)&s&s)", &iconName, &pixmaps, &title, &body);
    EXPECT_STREQ(iconName, "");
    EXPECT_EQ(g_variant_iter_n_children(pixmaps), 0u);
    EXPECT_STREQ(title, "eth0");
    EXPECT_STREQ(body, "Sent: 5 B");
    g_variant_iter_free(pixmaps);
}

// ItemId puts "pulsivo-" before the key, the same key always gives the same id, and a lone
// surrogate is replaced so the string stays valid UTF-8, as GVariant strings must be.
TEST(PanelIconId, StablePerKeyAndDistinctBetweenKeys) {
    const std::u16string key = u"{4D36E972-E325-11CE-BFC1-08002BE10318}";
    EXPECT_EQ(ItemId(key), "pulsivo-{4D36E972-E325-11CE-BFC1-08002BE10318}");
    EXPECT_EQ(ItemId(key), ItemId(std::u16string(key)));
    EXPECT_NE(ItemId(u"{PULSIVO-ALL}"), ItemId(key));
    EXPECT_TRUE(g_utf8_validate(ItemId(u"\xD800x").c_str(), -1, nullptr)) << "a lone surrogate stays valid UTF-8";
}

}  // namespace
}  // namespace pv::sni
