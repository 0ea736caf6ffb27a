// Starts a program and prints the milliseconds from the start until the X server maps a top-level
// window of its process; then ends the process. The map is told by the server's own event, so
// nothing polls the display or spawns processes while the program starts.
//   map_watch <program> [arguments...]
// The program's output is dropped. Exit code 1 when the program ends, or shows no window within 20 s.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using TClock = std::chrono::steady_clock;

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    TReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool OwnedBy(xcb_connection_t *c, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid)
{
    TReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!r || xcb_get_property_value_length(r.get()) != 4)
        return false;
    uint32_t owner = 0;
    std::memcpy(&owner, xcb_get_property_value(r.get()), 4);
    return owner == static_cast<uint32_t>(pid);
}

int Stop(pid_t pid, int code)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_watch <program> [arguments...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "map_watch: cannot open the display\n");
        return 1;
    }
    // Without a window manager the program's windows are children of the root window.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    xcb_flush(c);

    const TClock::time_point start = TClock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        // The program's own output stays out of the figure.
        const int none = open("/dev/null", O_WRONLY);
        dup2(none, STDOUT_FILENO);
        dup2(none, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    pollfd display{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const TClock::time_point seen = TClock::now();
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (mapped && OwnedBy(c, window, pidAtom, pid)) {
                std::printf("%lld\n", static_cast<long long>(
                                          std::chrono::duration_cast<std::chrono::milliseconds>(seen - start).count()));
                std::fflush(stdout);
                return Stop(pid, 0);
            }
        }
        if (xcb_connection_has_error(c))
            return Stop(pid, 1);
        if (poll(&display, 1, 50) == 0) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "%s ended without a window (exit code %d)\n", argv[1],
                             WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
                return 1;
            }
            if (TClock::now() - start > std::chrono::seconds(120)) {   // a loaded machine's start
                std::fprintf(stderr, "%s showed no window within 120 s\n", argv[1]);
                return Stop(pid, 1);
            }
        }
    }
}
