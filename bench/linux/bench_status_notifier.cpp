// What the panel icons cost per period: an idle period hands every icon its unchanged picture and
// tip again (compared, nothing sent); a busy one changes a picture (the bus value rebuilt and one
// signal sent). Run on a private bus: dbus-run-session -- bench_status_notifier
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/linux/status_notifier.h"

namespace pv::sni {
namespace {

TPicture Filled(int size, std::uint32_t argb) {
    return TPicture{size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size), argb)};
}

TPanelIcon Content(std::uint32_t number, std::uint32_t argb) {
    TPanelIcon icon;
    icon.Key = u"{bench-" + std::u16string(1, static_cast<char16_t>(u'a' + number)) + u"}";
    icon.Tip = u"eth0\r\nSpeed: 1 Gbit/s\r\nSent: 1.50 MB\r\nReceived: 20.25 MB";
    icon.Pictures = MakePictures([argb](int size) { return Filled(size, argb); });
    return icon;
}

// Icons shown at once: the all-interfaces icon and a few interfaces.
void IdlePeriod(benchmark::State& state) {
    TStatusNotifierService service(TPanelHandlers{}, [](const std::string&) {});
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<TPanelIcon> icons;
    for (std::uint32_t i = 0; i < count; ++i) {
        icons.push_back(Content(i, 0xFF808080u));
        if (!service.Add(i, icons.back())) state.SkipWithError("no item on the bus");
    }
    for (auto _ : state)
        for (std::uint32_t i = 0; i < count; ++i) benchmark::DoNotOptimize(service.Modify(i, icons[i]));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(IdlePeriod)->Arg(1)->Arg(4)->Arg(12);

void PictureChanged(benchmark::State& state) {
    TStatusNotifierService service(TPanelHandlers{}, [](const std::string&) {});
    const TPanelIcon idle = Content(0, 0xFF808080u);
    const TPanelIcon sending = Content(0, 0xFFFF8000u);
    if (!service.Add(0, idle)) state.SkipWithError("no item on the bus");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(service.Modify(0, flip ? sending : idle));
    }
}
BENCHMARK(PictureChanged);

void PixmapsAtPanelSizes(benchmark::State& state) {
    const std::vector<TPicture> pictures = Content(0, 0xFF808080u).Pictures;
    for (auto _ : state) benchmark::DoNotOptimize(PixmapsValue(pictures));
}
BENCHMARK(PixmapsAtPanelSizes);

}  // namespace
}  // namespace pv::sni

BENCHMARK_MAIN();
