/*
 * Turns one panel icon's program-side data into the values a StatusNotifierItem publishes.
 * SplitTip breaks the UTF-16 tip into lines through TipLines, keeps the first as the plain title,
 * and joins the rest, each markup-escaped, into the body that ToolTipValue packs. MakePictures
 * asks the maker once per size. PixmapsValue skips any picture that IsValidPicture refuses and
 * writes each remaining pixel as four bytes. ItemId and StatusName give the item's fixed strings.
 */
#include "platform/linux/panel_icon.h"

#include "platform/utf.h"

namespace pv::sni {
namespace {

constexpr char kItemIdPrefix[] = "pulsivo-";
constexpr char kBodyLineBreak[] = "\n";

// The tip's lines; "\r\n", "\n" and a lone "\r" each end one.
std::vector<std::u16string> TipLines(const std::u16string& tip) {
    // Starting with one empty line means an empty tip still yields a title; a tip ending in a
    // break adds an empty last line, so "a\r\nb\rc" gives "a", "b", "c".
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 0; i < tip.size(); ++i) {
        const char16_t c = tip[i];
        if (c == u'\r' || c == u'\n') {
            // Skipping the LF of a CR LF pair makes the pair end one line, not two.
            if (c == u'\r' && i + 1 < tip.size() && tip[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else if (c != 0) {  // D-Bus strings hold no NUL
            lines.back() += c;
        }
    }
    return lines;
}

std::string EscapeMarkup(const std::string& text) {
    glib::TString escaped(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    // A null result becomes empty text.
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

std::vector<TPicture> MakePictures(const TPictureMaker& maker, std::span<const int> sizes) {
    std::vector<TPicture> pictures;
    if (!maker) return pictures;
    pictures.reserve(sizes.size());
    for (int size : sizes) pictures.push_back(maker(size));
    return pictures;
}

bool IsValidPicture(const TPicture& picture) {
    if (picture.Width < 1 || picture.Height < 1) return false;
    if (picture.Width > kMaxPictureSize || picture.Height > kMaxPictureSize) return false;
    // Both sides are checked positive above before the casts, and the product is taken in size_t,
    // so 256 by 256 expects 65536 pixels.
    return picture.Pixels.size() == static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
}

TTipText SplitTip(const std::u16string& tip) {
    const std::vector<std::u16string> lines = TipLines(tip);
    TTipText text;
    text.Title = Utf16ToUtf8(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Lines after the first are joined with "\n" between them: tip "Eth\nup\nfast" gives title
        // "Eth" and body "up\nfast".
        if (i > 1) text.Body += kBodyLineBreak;
        text.Body += EscapeMarkup(Utf16ToUtf8(lines[i]));
    }
    return text;
}

std::string ItemId(const std::u16string& key) {
    std::u16string clean;
    for (char16_t c : key)
        if (c != 0) clean += c;
    // NULs are dropped as in TipLines; key u"eth0" gives "pulsivo-eth0".
    return kItemIdPrefix + Utf16ToUtf8(clean);
}

const char* StatusName(TItemStatus status) {
    switch (status) {
        case TItemStatus::Passive:
            return "Passive";
        case TItemStatus::NeedsAttention:
            return "NeedsAttention";
        case TItemStatus::Active:
            break;
    }
    return "Active";
}

glib::TVariant PixmapsValue(const std::vector<TPicture>& pictures) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    std::vector<std::uint8_t> bytes;
    for (const TPicture& picture : pictures) {
        if (!IsValidPicture(picture)) continue;
        // The byte buffer is reused for every picture and resized to four bytes per pixel.
        bytes.resize(picture.Pixels.size() * 4);
        std::size_t at = 0;
        for (std::uint32_t argb : picture.Pixels) {
            // The highest byte goes first, so 0x80FF0000 becomes 80 FF 00 00.
            bytes[at++] = static_cast<std::uint8_t>(argb >> 24);
            bytes[at++] = static_cast<std::uint8_t>(argb >> 16);
            bytes[at++] = static_cast<std::uint8_t>(argb >> 8);
            bytes[at++] = static_cast<std::uint8_t>(argb);
        }
        GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
        g_variant_builder_add(&list, "(ii@ay)", picture.Width, picture.Height, data);
    }
    return glib::TVariant(g_variant_builder_end(&list));
}

glib::TVariant ToolTipValue(const TTipText& tip) {
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
    // The tooltip's icon name is empty and its picture list is the empty array built in `none`.
    return glib::TVariant(g_variant_new("(sa(iiay)ss)", "", &none, tip.Title.c_str(), tip.Body.c_str()));
}

}  // namespace pv::sni
