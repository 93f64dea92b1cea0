/*
 * Plays a D-Bus daemon and the RealtimeKit service together on one Unix socket, from a single
 * background thread. The constructor binds the socket and starts run(), which takes one client at
 * a time; serve() does the text handshake, cuts the byte stream into messages with call_size() and
 * read_call(), and gives each call to answer(). A grant really changes the scheduling of the named
 * thread. Events and the callback are shared with other threads under the mutex, and a byte in the
 * wake pipe ends the thread's waits at destruction.
 */
#include "orvane/fakes/fake_realtime_kit.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace orvane::fakes {

namespace {

// Little-endian D-Bus marshalling, written apart from the product's so that the two check each
// other.
struct Out {
    // Padding is counted from the start of this string, so it must begin at an 8-aligned place in
    // the final message.
    std::string bytes;
    // Adds between 0 and n - 1 zero bytes: 13 bytes padded to 8 become 16.
    void pad(std::size_t n) {
        while (bytes.size() % n != 0) bytes.push_back('\0');
    }
    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) {
        pad(4);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        pad(8);
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length leaves out the closing NUL: ":1.7" becomes 04 00 00 00, four characters and 00,
    // nine bytes in all.
    void str(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
        u8(0);
    }
    // Unlike str(), the length is one byte and needs no alignment, which limits a signature to 255
    // characters.
    void sig(std::string_view s) {
        u8(static_cast<std::uint8_t>(s.size()));
        bytes.append(s);
        u8(0);
    }
};

// A reader that doesn't throw on short input: once ok is false it stays false and later reads give
// 0 or an empty string. Callers can therefore read several values and check ok once. The viewed
// bytes must outlive the reader.
struct In {
    std::string_view bytes;
    std::size_t at = 0;
    bool ok = true;
    void align(std::size_t n) {
        // Rounds up to a multiple of n: at 13 with n 8 gives 20 / 8 * 8 = 16.
        at = (at + n - 1) / n * n;
        if (at > bytes.size()) ok = false;
    }
    std::uint64_t uint(std::size_t width) {
        align(width);
        // ok is tested first because a failed align() can leave at beyond the end, where the
        // unsigned subtraction would wrap to a huge number.
        if (!ok || bytes.size() - at < width) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        // The first byte is the lowest. Going through unsigned char keeps a byte such as 0x80 from
        // being sign-extended over the higher bits.
        for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
        at += width;
        return v;
    }
    std::string text(std::size_t length) {
        // The extra byte is the closing NUL, which is skipped but not part of the result.
        if (!ok || bytes.size() - at < length + 1) {
            ok = false;
            return {};
        }
        std::string s(bytes.substr(at, length));
        at += length + 1;
        return s;
    }
    std::string str() { return text(static_cast<std::size_t>(uint(4))); }
    std::string sig() { return text(static_cast<std::size_t>(uint(1))); }
};

// A method call with its own copies of the text, so it stays valid after the receive buffer is
// erased. Header fields the message lacks stay empty.
struct Call {
    std::uint32_t serial = 0;
    std::string member;
    std::string interface;
    std::string signature;
    std::string body;
};

// A method call's whole message: its size from the first 16 bytes, then the fields.
std::optional<std::size_t> call_size(std::string_view head) {
    // The caller must have at least 16 bytes: the endian mark, type, flags and version, then body
    // length, serial and field length.
    In in{head.substr(0, 16)};
    // Only little-endian messages are taken, since In reads no other order.
    if (head[0] != 'l') return std::nullopt;
    in.at = 4;
    const auto body = in.uint(4);
    (void)in.uint(4);
    const auto fields = in.uint(4);
    // Bounds how much serve() will buffer for one message.
    if (fields > 65536 || body > 65536) return std::nullopt;
    // The fields are padded to 8 before the body: 109 bytes of fields and a body of 4 give 132 / 8
    // * 8 + 4 = 132.
    return (16 + fields + 7) / 8 * 8 + body;
}

std::optional<Call> read_call(std::string_view message) {
    In in{message};
    Call call;
    in.at = 4;
    const auto body_length = in.uint(4);
    call.serial = static_cast<std::uint32_t>(in.uint(4));
    // Reading this length leaves the reader at 16, where the first field starts.
    const auto fields_end = 16 + in.uint(4);
    // Type 1 is a method call; anything else ends the connection in serve().
    if (message[1] != 1) return std::nullopt;
    while (in.ok && in.at < fields_end) {
        // Each field starts on an 8-byte boundary. The padding after the last one isn't counted in
        // the field length, so the loop ends before it.
        in.align(8);
        const auto code = in.uint(1);
        const std::string type = in.sig();
        std::string value;
        if (type == "s" || type == "o") {
            value = in.str();
        } else if (type == "g") {
            value = in.sig();
        } else if (type == "u") {
            (void)in.uint(4);
        } else {
            return std::nullopt;
        }
        // Codes 2, 3 and 8 are interface, member and signature. Other fields, such as path and
        // destination, are read just to get past them.
        if (code == 2) call.interface = value;
        if (code == 3) call.member = value;
        if (code == 8) call.signature = value;
    }
    // A last field that runs over the declared length leaves at beyond fields_end and fails here.
    if (!in.ok || in.at != fields_end) return std::nullopt;
    const std::size_t body_start = (fields_end + 7) / 8 * 8;
    if (message.size() != body_start + body_length) return std::nullopt;
    call.body = std::string(message.substr(body_start));
    return call;
}

// A reply's message: its type (2 a return, 3 an error), the fields, the body (marshalled from
// offset 0, which the 8-aligned header keeps aligned).
std::string reply(std::uint8_t type, std::uint32_t serial, std::uint32_t reply_to, std::string_view error,
                  std::string_view signature, std::string_view body) {
    Out out;
    out.u8('l');
    out.u8(type);
    out.u8(1);  // no reply expected
    out.u8(1);
    out.u32(static_cast<std::uint32_t>(body.size()));
    out.u32(serial);
    // Holds the place of the field length, which is known only after the fields are written.
    out.u32(0);
    // Writes the start of a field; the caller must write the value of that kind directly after it.
    auto field = [&](std::uint8_t code, std::string_view kind) {
        out.pad(8);
        out.u8(code);
        out.sig(kind);
    };
    field(5, "u");
    // Carries the call's serial, by which the client pairs the reply with its call.
    out.u32(reply_to);
    field(6, "s");
    out.str(":1.7");
    field(7, "s");
    out.str("org.freedesktop.DBus");
    if (!error.empty()) {
        field(4, "s");
        out.str(error);
    }
    // A reply without a body carries no signature field.
    if (!signature.empty()) {
        field(8, "g");
        out.sig(signature);
    }
    // Taken before the final padding, which doesn't count. With only the three fixed fields the
    // text is 69 bytes long, so the length is 53 and the header is then padded to 72.
    const auto fields = static_cast<std::uint32_t>(out.bytes.size() - 16);
    for (int i = 0; i < 4; ++i) out.bytes[12 + static_cast<std::size_t>(i)] = static_cast<char>(fields >> (8 * i));
    out.pad(8);
    out.bytes.append(body);
    return out.bytes;
}

// Builds the signal a bus sends after Hello. reply() can't serve here: a signal has type 4,
// answers no serial, and must name its path, interface and member.
std::string signal_name_acquired(std::uint32_t serial) {
    Out body;
    body.str(":1.7");
    Out out;
    out.u8('l');
    out.u8(4);
    out.u8(1);
    out.u8(1);
    out.u32(static_cast<std::uint32_t>(body.bytes.size()));
    out.u32(serial);
    out.u32(0);
    auto field = [&](std::uint8_t code, std::string_view kind, std::string_view value) {
        out.pad(8);
        out.u8(code);
        out.sig(kind);
        // A signature has a one-byte length; strings and object paths share the four-byte form.
        if (kind == "g") {
            out.sig(value);
        } else {
            out.str(value);
        }
    };
    field(1, "o", "/org/freedesktop/DBus");
    field(2, "s", "org.freedesktop.DBus");
    field(3, "s", "NameAcquired");
    field(6, "s", ":1.7");
    field(8, "g", "s");
    const auto fields = static_cast<std::uint32_t>(out.bytes.size() - 16);
    for (int i = 0; i < 4; ++i) out.bytes[12 + static_cast<std::size_t>(i)] = static_cast<char>(fields >> (8 * i));
    out.pad(8);
    out.bytes.append(body.bytes);
    return out.bytes;
}

// The soft and hard "Max realtime timeout" of a process, as the kernel shows them; none when
// unlimited or unreadable.
std::optional<std::pair<long long, long long>> realtime_timeout(std::uint64_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (!line.starts_with("Max realtime timeout")) continue;
        std::istringstream fields(line.substr(std::strlen("Max realtime timeout")));
        std::string soft, hard;
        fields >> soft >> hard;
        // One unlimited value is enough to give none, which answer() treats as a refusal.
        if (soft == "unlimited" || hard == "unlimited") return std::nullopt;
        try {
            return std::pair{std::stoll(soft), std::stoll(hard)};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// State shared between the owner and the service thread. The mutex guards events and callback;
// options needs no lock because it is set before the thread starts and not changed afterwards. The
// descriptors are closed by ~FakeRealtimeKit.
struct FakeRealtimeKit::Impl {
    FakeRealtimeKitOptions options;
    int listener = -1;
    int wake[2] = {-1, -1};
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::function<void(const std::string&)> callback;
    std::thread thread;

    // Runs the callback on the service thread, so a slow one holds up the reply. It is copied
    // under the lock and called outside it, which lets it call events() or on_event() without a
    // deadlock.
    void tell(const std::string& event) {
        std::function<void(const std::string&)> told;
        {
            std::lock_guard lock(mutex);
            events.push_back(event);
            told = callback;
        }
        if (told) told(event);
    }

    // Waits for `fd` to read; false once the fake is stopping.
    bool wait_readable(int fd) const {
        // The wake pipe is polled next to fd, as there is no timeout that could otherwise end the
        // wait.
        pollfd entries[2] = {{.fd = fd, .events = POLLIN, .revents = 0}, {.fd = wake[0], .events = POLLIN, .revents = 0}};
        for (;;) {
            const int ready = ::poll(entries, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // Stopping wins even when fd is readable too. The wake byte is never read, so each
            // later wait also returns false and nested loops all unwind.
            return ready > 0 && entries[1].revents == 0;
        }
    }

    // A second client waits in the listen queue until the first one's connection ends.
    void run() {
        while (wait_readable(listener)) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            serve(client);
            ::close(client);
        }
    }

    // Repeats after partial sends. MSG_NOSIGNAL turns a closed peer into a failed send instead of
    // a SIGPIPE that would kill the process.
    static bool send_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void serve(int client) {
        ucred peer{};
        socklen_t peer_length = sizeof(peer);
        // The kernel supplies these credentials: the uid checks the client's claim in the
        // handshake, and the pid stands in for calls that name none.
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peer_length) != 0) return;
        std::string in;
        bool authenticated = false;
        // Starts at 1 because D-Bus doesn't allow a serial of 0; answer() advances it for each
        // message sent.
        std::uint32_t serial = 1;
        // Adds whatever has arrived to the buffer; false when stopping, on an error or once the
        // client has closed.
        auto receive = [&] {
            if (!wait_readable(client)) return false;
            char chunk[4096];
            const ssize_t got = ::recv(client, chunk, sizeof(chunk), 0);
            if (got <= 0) return false;
            in.append(chunk, static_cast<std::size_t>(got));
            return true;
        };
        // The handshake: a NUL, then lines until BEGIN.
        while (in.empty()) {
            if (!receive()) return;
        }
        if (in[0] != '\0') return;
        in.erase(0, 1);
        for (;;) {
            const std::size_t end = in.find("\r\n");
            if (end == std::string::npos) {
                if (!receive()) return;
                continue;
            }
            const std::string line = in.substr(0, end);
            // Bytes after this line stay in the buffer, since a client may send its first message
            // together with BEGIN.
            in.erase(0, end + 2);
            // A BEGIN before a successful AUTH falls through to ERROR.
            if (line == "BEGIN" && authenticated) break;
            if (line.starts_with("AUTH EXTERNAL ")) {
                std::string uid;
                // The uid comes as the hex of its decimal digits: "31303030" stands for "1000".
                const std::string hex = line.substr(14);
                for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                    const auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
                    // Checked first because std::stoi can throw, and an exception leaving the
                    // thread would end the process. The "?" matches no uid, so the client is
                    // rejected.
                    if (!digit(hex[i]) || !digit(hex[i + 1])) {
                        uid = "?";
                        break;
                    }
                    uid.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                }
                tell("auth uid=" + uid);
                // The claim must equal the uid from the kernel. A rejected client stays connected
                // and may try AUTH again.
                authenticated = uid == std::to_string(peer.uid);
                if (!send_all(client, authenticated ? "OK 0123456789abcdef0123456789abcdef\r\n" : "REJECTED EXTERNAL\r\n")) return;
            } else if (!send_all(client, "ERROR\r\n")) {
                return;
            }
        }
        for (;;) {
            // call_size() needs the fixed 16 bytes before it can tell how many more to wait for.
            while (in.size() < 16) {
                if (!receive()) return;
            }
            const auto size = call_size(in);
            if (!size) return;
            while (in.size() < *size) {
                if (!receive()) return;
            }
            const auto call = read_call(std::string_view(in).substr(0, *size));
            // Removes just this message; the start of the next one may already be in the buffer.
            in.erase(0, *size);
            if (!call) return;
            if (!answer(client, *call, peer, serial)) return;
        }
    }

    // Returns whether to keep the connection, not whether the request was granted: a refusal that
    // was sent still gives true.
    bool answer(int client, const Call& call, const ucred& peer, std::uint32_t& serial) {
        const RealtimeKitAnswer mode = options.answer;
        // Records the reason as an event, then sends it as the text of an error reply.
        auto error = [&](std::string_view name, std::string_view why) {
            tell("refused: " + std::string(why));
            Out body;
            body.str(why);
            return send_all(client, reply(3, serial++, call.serial, name, "s", body.bytes));
        };
        In args{call.body};
        if (call.member == "Hello") {
            tell("Hello");
            if (mode == RealtimeKitAnswer::OversizedReply) {
                // The head of a return of 1 MiB, and nothing more.
                Out head;
                head.u8('l');
                head.u8(2);
                head.u8(1);
                head.u8(1);
                head.u32(1u << 20);
                head.u32(serial++);
                head.u32(8);
                return send_all(client, head.bytes);
            }
            Out body;
            body.str(":1.7");
            // The reply goes first, with the lower serial, and the signal follows only if that
            // send worked.
            return send_all(client, reply(2, serial++, call.serial, {}, "s", body.bytes)) &&
                   send_all(client, signal_name_acquired(serial++));
        }
        if (call.member == "Get" && call.interface == "org.freedesktop.DBus.Properties" && call.signature == "ss") {
            const std::string interface = args.str();
            const std::string name = args.str();
            tell("Get " + name);
            if (!args.ok || interface != "org.freedesktop.RealtimeKit1") {
                return error("org.freedesktop.DBus.Error.InvalidArgs", "no such interface");
            }
            Out body;
            // Applies to whichever property was asked for.
            if (mode == RealtimeKitAnswer::MalformedReply) {
                // A 32-bit value with two of its bytes missing.
                body.sig("i");
                // The signature takes 3 bytes, so one byte of padding puts the value at offset 4.
                // The explicit count of 2 keeps the NUL in the literal, making a body of 6 bytes
                // where 8 are needed.
                body.pad(4);
                body.bytes.append("\x14\x00", 2);
            } else if (name == "MaxRealtimePriority") {
                body.sig("i");
                body.u32(static_cast<std::uint32_t>(options.max_realtime_priority));
            } else if (name == "RTTimeUSecMax") {
                body.sig("x");
                // The 64-bit value moves to offset 8, so this body is 16 bytes long.
                body.u64(static_cast<std::uint64_t>(options.rttime_usec_max));
            } else {
                return error("org.freedesktop.DBus.Error.InvalidArgs", "no such property");
            }
            return send_all(client, reply(2, serial++, call.serial, {}, "v", body.bytes));
        }
        // The default for MakeThreadRealtime, which carries no pid of its own.
        std::uint64_t pid = static_cast<std::uint64_t>(peer.pid);
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
        if (call.member == "MakeThreadRealtimeWithPID" && call.signature == "ttu") {
            pid = args.uint(8);
            thread = args.uint(8);
            priority = static_cast<std::uint32_t>(args.uint(4));
            tell("MakeThreadRealtimeWithPID pid=" + std::to_string(pid) + " thread=" + std::to_string(thread) +
                 " priority=" + std::to_string(priority));
            // Answers as a service without this method would, so a client can be seen falling back
            // to MakeThreadRealtime.
            if (mode == RealtimeKitAnswer::GrantByThreadOnly) {
                return error("org.freedesktop.DBus.Error.UnknownMethod", "no such method");
            }
        } else if (call.member == "MakeThreadRealtime" && call.signature == "tu") {
            thread = args.uint(8);
            priority = static_cast<std::uint32_t>(args.uint(4));
            tell("MakeThreadRealtime thread=" + std::to_string(thread) + " priority=" + std::to_string(priority));
        } else {
            return error("org.freedesktop.DBus.Error.UnknownMethod", "no such method");
        }
        // Comes after the event, so a call with too few arguments is still recorded, with 0 for
        // the values it lacks.
        if (!args.ok) return error("org.freedesktop.DBus.Error.InvalidArgs", "bad arguments");
        if (mode == RealtimeKitAnswer::Silent) {
            tell("silent");
            // Keeps the connection open without a reply, so the client's own time limit has to end
            // its wait.
            return true;
        }
        if (mode == RealtimeKitAnswer::Refuse) return error("org.freedesktop.DBus.Error.AccessDenied", "not allowed");
        // With a maximum of 20, priority 20 passes while 0 and 21 are refused. A negative number
        // arrives as a huge unsigned one and fails the upper bound.
        if (priority < 1 || priority > static_cast<std::uint32_t>(options.max_realtime_priority)) {
            return error("org.freedesktop.DBus.Error.AccessDenied", "priority out of range");
        }
        const auto timeout = realtime_timeout(pid);
        // Both limits count, because a process may raise its soft limit up to the hard one. With a
        // maximum of 200000, a soft limit of 100000 and a hard one of 300000 are refused.
        if (!timeout || timeout->first > options.rttime_usec_max || timeout->second > options.rttime_usec_max) {
            return error("org.freedesktop.DBus.Error.AccessDenied", "no RLIMIT_RTTIME within the limit");
        }
        // sched_setscheduler takes a bare thread id, so this check ties the thread to the process
        // whose limits were just read.
        if (::access(("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread)).c_str(), F_OK) != 0) {
            return error("org.freedesktop.DBus.Error.AccessDenied", "no such thread in the process");
        }
        sched_param param{};
        param.sched_priority = static_cast<int>(priority);
        // The reset flag keeps children of the thread from inheriting realtime scheduling. The
        // call needs the privilege to set it; without that the client gets the system's error
        // text.
        if (::sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
            return error("org.freedesktop.DBus.Error.AccessDenied", std::string("sched_setscheduler: ") + std::strerror(errno));
        }
        // Recorded before the reply goes out, so a client that has its answer will find the event
        // in events().
        tell("granted");
        return send_all(client, reply(2, serial++, call.serial, {}, {}, {}));
    }
};

FakeRealtimeKit::FakeRealtimeKit(FakeRealtimeKitOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& path = impl_->options.socket_path;
    const bool abstract = path.starts_with('@');
    // Leaves room for the closing NUL that the copy below includes.
    if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socklen_t length = sizeof(address);
    if (abstract) {
        address.sun_path[0] = '\0';
        // An abstract name starts with a NUL in place of the '@' and is as long as the length
        // says. Passing the full structure size would make the trailing zeros part of the name;
        // "@kit" counts 4 bytes.
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    } else {
        ::unlink(path.c_str());
    }
    impl_->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Stops at the first step that fails, so errno belongs to that step. The chmod lets processes
    // of other users connect to a socket file.
    if (impl_->listener < 0 || ::bind(impl_->listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        (!abstract && ::chmod(path.c_str(), 0777) != 0) || ::listen(impl_->listener, 8) != 0 ||
        ::pipe2(impl_->wake, O_CLOEXEC) != 0) {
        // Saved before close(), which may change errno.
        const std::string why = std::strerror(errno);
        // The destructor doesn't run when the constructor throws, so the listener is closed here.
        if (impl_->listener >= 0) ::close(impl_->listener);
        throw std::runtime_error("cannot listen on " + path + ": " + why);
    }
    // Started last, when the listener and the pipe are ready. The raw pointer stays valid because
    // the destructor joins the thread before impl_ goes away.
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

FakeRealtimeKit::~FakeRealtimeKit() {
    const char stop = 1;
    (void)!::write(impl_->wake[1], &stop, 1);
    // Joins before closing the descriptors, which the thread may still be polling or accepting on.
    impl_->thread.join();
    ::close(impl_->listener);
    ::close(impl_->wake[0]);
    ::close(impl_->wake[1]);
    // An abstract name goes away with its socket; a socket file has to be removed.
    if (!impl_->options.socket_path.starts_with('@')) ::unlink(impl_->options.socket_path.c_str());
}

// Gives the D-Bus address form: "@kit" becomes "unix:abstract=kit", and "/tmp/kit" becomes
// "unix:path=/tmp/kit".
std::string FakeRealtimeKit::address() const {
    const std::string& path = impl_->options.socket_path;
    return path.starts_with('@') ? "unix:abstract=" + path.substr(1) : "unix:path=" + path;
}

// Returns a copy, as the service thread may add events at any moment.
std::vector<std::string> FakeRealtimeKit::events() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->events;
}

// Earlier events aren't replayed. An event already being told may still reach the old callback
// after this returns, since tell() works on its own copy.
void FakeRealtimeKit::on_event(std::function<void(const std::string&)> callback) {
    std::lock_guard lock(impl_->mutex);
    impl_->callback = std::move(callback);
}

}  // namespace orvane::fakes
