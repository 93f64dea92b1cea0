/*
 * Parses the arguments, dispatches to the list, help or capture action, and maps the outcome to an
 * exit code, with parse and run failures sharing one type so that both leave through the same
 * single error line.
 */
#include "host_main.hpp"

#include "process_checks.hpp"

namespace orvane::audio_host {

namespace {

Status<HostFailure> run_command(const HostCommand& command, HostServices& services) {
    if (std::holds_alternative<ListCommand>(command)) return list_process_rows(services.processes, services.streams);
    if (std::holds_alternative<HelpCommand>(command)) {
        const std::string_view usage = host_usage();
        return services.streams.write_out(std::span(reinterpret_cast<const std::uint8_t*>(usage.data()), usage.size()));
    }
    // std::get throws for any other alternative, so a new kind of HostCommand needs its own branch
    // above.
    return run_process_loopback_capture(std::get<CaptureCommand>(command), services);
}

}  // namespace

int host_main(std::span<const std::string> args, HostServices& services) {
    auto command = parse_host_arguments(args);
    Status<HostFailure> outcome =
        command ? run_command(*command, services) : Status<HostFailure>(fail(command.error()));
    if (outcome) return 0;
    services.streams.write_err_line(error_event_line(outcome.error().message));
    return 1;
}

}  // namespace orvane::audio_host
