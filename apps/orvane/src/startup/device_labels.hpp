// The labels of the device and listen-source choices in the interface language. The choice
// lists are built with their Chinese labels; these turn them into what the window shows.
//
// Pure; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "audio_sources/audio_source.hpp"

namespace orvane {

// A microphone or speaker choice's label: "关闭" becomes "Off" in English; "系统默认",
// "系统默认（未找到扬声器）" and the labels beginning "系统默认 · " or "设备未连接 · " go through
// the runtime localizer (the device name after the separator stays as it is); any other label
// (a device's own name) is copied unchanged.
std::string localize_device_label(std::string_view label, bool english);

// A listen source's label: "关闭" / "Off"; the meeting speakers "会议扬声器 · Hi-Fi Cable（推荐）" /
// "Meeting speakers · Hi-Fi Cable (recommended)" while `meeting_bus_listed`, else
// "…（未就绪）" / "… (not ready)"; "系统声音（所有应用）" / "System audio (all apps)"; a running
// application "<label> (<pid>)" in both languages; an application that is not running
// "应用未运行 · <exe>" / "App not running · <exe>".
std::string listen_source_label(const audio_sources::AudioSource& source, bool english, bool meeting_bus_listed);

}  // namespace orvane
