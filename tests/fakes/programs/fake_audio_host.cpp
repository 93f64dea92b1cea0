// orvane-fake-audio-host: stands in for orvane-audio-host in the application's tests.
//
// It appends one line {"argv":[...],"pid":N} to the file named by ORVANE_FAKE_HOST_LOG, then
// plays the steps of the script named by ORVANE_FAKE_HOST_SCRIPT, one per line:
//   sleep MS          waits MS milliseconds
//   list-bytes N      writes a valid process array padded with spaces to exactly N bytes
//   stdout TEXT       writes TEXT to standard output (escapes \n \r \t \\ \xHH), no line break
//   stderr LINE       writes LINE and a line break to standard error
//   pcm-tone HZ MS    writes MS milliseconds of a sine at HZ as 48 kHz s16le mono, in
//                     odd-sized pieces, paced in real time
//   wait-file PATH    waits until PATH exists (a test's go-ahead); ends with 4 after a minute
//   exit CODE         ends with CODE
// The end of the script ends with 0. Without a script it exits 0 at once. A "--list" run plays
// ORVANE_FAKE_HOST_LIST_SCRIPT instead when that is set, so one program run can list and capture.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

constexpr int kRate = 48000;

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x':
                if (i + 2 < text.size()) {
                    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                }
                break;
            default: out += next; break;
        }
    }
    return out;
}

void log_start(int argc, char** argv) {
    const char* path = std::getenv("ORVANE_FAKE_HOST_LOG");
    if (path == nullptr || *path == '\0') return;
    nlohmann::json line;
    line["pid"] = static_cast<std::int64_t>(::getpid());
    line["argv"] = nlohmann::json::array();
    for (int i = 1; i < argc; ++i) line["argv"].push_back(argv[i]);
    const std::string text = line.dump() + "\n";
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)write_all(fd, text.data(), text.size());
    ::close(fd);
}

std::string process_array(std::size_t size) {
    std::string array =
        R"([{"id":"pid:4242","label":"Meet","exe":"/opt/meet/meet","start_time":133000000000000000,"active":true}])";
    if (size < array.size()) array = "[]";
    array.resize(std::max(size, array.size()), ' ');
    return array;
}

bool play_tone(double hz, long ms) {
    const long total = kRate * ms / 1000;
    // Alternating odd piece sizes, 10 ms of audio per pair on average.
    const std::size_t pieces[] = {959, 961};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(total) * 2);
    for (long i = 0; i < total; ++i) {
        const double value = 0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate);
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t offset = 0;
    for (std::size_t n = 0; offset < bytes.size(); ++n) {
        const std::size_t piece = std::min(pieces[n % 2], bytes.size() - offset);
        if (!write_all(STDOUT_FILENO, bytes.data() + offset, piece)) return false;
        offset += piece;
        // Real-time pacing: the audio written so far is due by now.
        const auto due = start + std::chrono::microseconds(static_cast<long long>(offset) * 1'000'000 / (2 * kRate));
        std::this_thread::sleep_until(due);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    log_start(argc, argv);
    const char* script_path = std::getenv("ORVANE_FAKE_HOST_SCRIPT");
    const char* list_script = std::getenv("ORVANE_FAKE_HOST_LIST_SCRIPT");
    if (argc == 2 && std::string(argv[1]) == "--list" && list_script != nullptr && *list_script != '\0') {
        script_path = list_script;
    }
    if (script_path == nullptr || *script_path == '\0') return 0;
    std::ifstream script(script_path);
    if (!script) {
        std::cerr << "fake audio host: cannot read " << script_path << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
        } else if (verb == "list-bytes") {
            const std::string array = process_array(std::stoul(rest));
            if (!write_all(STDOUT_FILENO, array.data(), array.size())) return 3;
        } else if (verb == "stdout") {
            const std::string text = unescape(rest);
            if (!write_all(STDOUT_FILENO, text.data(), text.size())) return 3;
        } else if (verb == "stderr") {
            const std::string text = rest + "\n";
            (void)write_all(STDERR_FILENO, text.data(), text.size());
        } else if (verb == "pcm-tone") {
            std::istringstream fields(rest);
            double hz = 0;
            long ms = 0;
            fields >> hz >> ms;
            if (!play_tone(hz, ms)) return 3;
        } else if (verb == "wait-file") {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!std::filesystem::exists(rest)) {
                if (std::chrono::steady_clock::now() > give_up) return 4;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (verb == "exit") {
            return std::stoi(rest);
        } else {
            std::cerr << "fake audio host: unknown step " << verb << "\n";
            return 2;
        }
    }
    return 0;
}
