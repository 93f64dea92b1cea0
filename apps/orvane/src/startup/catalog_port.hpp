// The program's audio catalog: the catalog worker over the real device layer, and the port the
// UI thread's refresh handler and timers reach it through, which turns the worker's raw lists
// into the window's choices.
//
// Thread contract: the port's functions run on the UI thread; the worker lists on its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "startup/device_state.hpp"
#include "workers/audio_catalog/audio_catalog.hpp"

namespace orvane {

// The choices one raw catalog gives: the microphones (without "off"), the listen sources built
// from the process rows (the meeting bus is added by whoever applies the catalog) and the
// render devices, with the defaults and the detection as listed.
AudioCatalog choices_of_catalog(workers::AudioCatalog raw, std::uint32_t own_pid);

// The port over a running worker; requests raise its generation, replies come converted.
AudioCatalogPort catalog_port(std::shared_ptr<workers::AudioCatalogWorker> worker, std::uint32_t own_pid);

// The worker's steps on the process's device layer: the cable detection, the capture devices
// and default microphone, the audio host's process list, the render devices and the default
// output.
workers::AudioCatalogSources device_catalog_sources();

}  // namespace orvane
