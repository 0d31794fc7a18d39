// PNG decoding with the Windows Imaging Component. WIC is reached through COM only (no import of
// windowscodecs.dll); the factory is the Windows 7 one, CLSID_WICImagingFactory1.
#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include "platform/png.h"
#include "platform/win32/com.h"

using Microsoft::WRL::ComPtr;

namespace pv {

namespace {

// Bits per pixel of an indexed WIC format, 0 for any other.
UINT IndexedDepth(const WICPixelFormatGUID& format) {
    if (format == GUID_WICPixelFormat1bppIndexed) return 1;
    if (format == GUID_WICPixelFormat2bppIndexed) return 2;
    if (format == GUID_WICPixelFormat4bppIndexed) return 4;
    if (format == GUID_WICPixelFormat8bppIndexed) return 8;
    return 0;
}

class WicPngDecoder : public IPngDecoder {
public:
    bool Decode(std::span<const std::uint8_t> file, bool palette, TPngPixels& out) override {
        if (file.empty() || file.size() > MAXDWORD) return false;
        ComPtr<IWICImagingFactory> factory;
        if (FAILED(win32::ComCreateInstance(CLSID_WICImagingFactory1, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
            return false;
        ComPtr<IWICStream> stream;
        if (FAILED(factory->CreateStream(&stream))) return false;
        // WIC only reads from the buffer; the API takes it as writable.
        if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()))))
            return false;
        ComPtr<IWICBitmapDecoder> decoder;
        if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder))) return false;
        if (FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand))) return false;
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(0, &frame))) return false;
        UINT w = 0, h = 0;
        if (FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide) return false;

        out.Width = static_cast<int>(w);
        out.Height = static_cast<int>(h);
        out.Indices.clear();
        out.Rgba.clear();
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (palette) {
            WICPixelFormatGUID format{};
            if (FAILED(frame->GetPixelFormat(&format))) return false;
            const UINT depth = IndexedDepth(format);
            if (depth == 0) return false;
            const UINT stride = (w * depth + 7) / 8;
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(stride) * h);
            if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(packed.size()), packed.data())))
                return false;
            out.Indices.resize(n);
            for (UINT y = 0; y < h; ++y)
                UnpackIndexRow(&packed[static_cast<std::size_t>(y) * stride], static_cast<int>(depth), out.Width,
                               &out.Indices[static_cast<std::size_t>(y) * w]);
            return true;
        }
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory->CreateFormatConverter(&converter))) return false;
        if (FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                         0.0, WICBitmapPaletteTypeCustom)))
            return false;
        out.Rgba.resize(n * 4);
        if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(out.Rgba.size()), out.Rgba.data())))
            return false;
        for (std::size_t i = 0; i < n; ++i) std::swap(out.Rgba[i * 4], out.Rgba[i * 4 + 2]);  // BGRA -> RGBA
        return true;
    }
};

}  // namespace

template <> IPngDecoder& DefaultService<IPngDecoder>() {
    static WicPngDecoder decoder;
    return decoder;
}

}  // namespace pv
