// The followers list devices every 750 ms: the user's output choices (controller list, virtual
// device filter, one driver-tree snapshot for the cable test) against the controller's raw
// list, on a private PulseAudio daemon with 24 sinks (the two cables and 22 speakers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace {

using namespace orvane;

// The controller is fetched once, before the timed loop, so the figure holds list_devices alone.
// When there is no controller the benchmark is reported as an error and returns without timing
// anything.
void BM_ControllerListDevicesOutput(benchmark::State& state) {
    auto controller = audio_controller();
    if (!controller) {
        state.SkipWithError(controller.error().text.c_str());
        return;
    }
    for (auto _ : state) {
        auto devices = controller->list_devices(StreamDirection::Output);
        if (!devices) state.SkipWithError(devices.error().text.c_str());
        benchmark::DoNotOptimize(devices);
    }
}
BENCHMARK(BM_ControllerListDevicesOutput)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListOutputDevices(benchmark::State& state) {
    for (auto _ : state) {
        auto devices = list_output_devices();
        // main loads 24 sinks, and the filter has to drop the two cables, which leaves 22.
        // Checking the count in each pass means a list that lost a speaker or let a cable through
        // shows as an error, not as a fast time.
        if (!devices || devices->size() != 22) state.SkipWithError("unexpected output choices");
        benchmark::DoNotOptimize(devices);
    }
}
BENCHMARK(BM_ListOutputDevices)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The daemon is held until main returns, so it outlives every benchmark run below.
    auto daemon = fakes::PulseDaemon::start();
    if (!daemon) {
        std::fprintf(stderr, "bench_device_choices: %s\n", daemon.error().c_str());
        return 1;
    }
    if (!(*daemon)->add_cable(fakes::CableSpec::speak()) || !(*daemon)->add_cable(fakes::CableSpec::listen())) {
        std::fprintf(stderr, "bench_device_choices: cannot load the cables\n");
        return 1;
    }
    // This count and the 22 in BM_ListOutputDevices must change together. Each sink gets its own
    // name, Speaker0 to Speaker21.
    for (int i = 0; i < 22; ++i) {
        const std::string name = "Speaker" + std::to_string(i);
        if (!(*daemon)->add_sink(name, "Desk speaker " + std::to_string(i))) {
            std::fprintf(stderr, "bench_device_choices: cannot load %s\n", name.c_str());
            return 1;
        }
    }
    (void)set_windows_audio_routes(
        {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"});
    // The benchmarks start only after the sinks and routes are in place, because both of them list
    // what is set up above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
