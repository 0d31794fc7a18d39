// PNG decoding on Windows: our own decoder, so that pictures need neither the imaging component
// (windowscodecs, with propsys and oleaut32) nor COM.
#include "platform/png.h"
#include "platform/png_decoder.h"

namespace pv {

template <> IPngDecoder& DefaultService<IPngDecoder>() {
    static TPngDecoder decoder;
    return decoder;
}

}  // namespace pv
