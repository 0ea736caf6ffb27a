/*
 * Installs one handler for fault signals that works out which plug-in, if any, a fault belongs to
 * and writes it to a note file for the next start. Each plug-in gets a slot from GuardPlugin
 * before loading, and an address range from GuardRange once a symbol inside it is known;
 * TPluginCall marks the slot the main thread is calling into. The handler first matches the
 * faulting instruction against the ranges, then falls back to the main thread's current call.
 * After EndQuietlyOnFault it logs a prepared line and exits with 0; otherwise it restores the
 * earlier handler. TakeFaultNote reads and deletes the note.
 */
#include "plugins/plugin_guard.h"

#include "foundation/child_process.h"
#include "foundation/private_files.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace fw {
namespace {

// Each index pairs with the same index in gPrevious, which keeps the handler that was installed
// before.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
// Slots are not reused until DisarmPluginGuard; once all 256 are taken, GuardPlugin returns -1.
constexpr int kMaxSlots = 256;

// Written by the main thread before the handler may read it; strings stay until disarmed.
struct TSlot {
    // Half-open [Low, High) span of the plug-in's loaded segments; the initial 0,0 matches no
    // address.
    uintptr_t Low = 0, High = 0;
    QByteArray Path;
};
TSlot gSlots[kMaxSlots];
// Raised only after a slot is filled, so the handler reads filled slots only.
std::atomic<int> gSlotCount{0};
// Slot of the plug-in the main thread is inside, -1 when none; TPluginCall restores the outer
// value when a nested call ends.
std::atomic<int> gCalling{-1};
// Set by ArmPluginGuard; a fault on any other thread that matches no range blames nobody.
pid_t gMainThread = 0;
QByteArray gNoteFile;
QByteArray gLogFile, gLinePrefix, gLineSuffix;
// Set last in EndQuietlyOnFault, so the handler never uses a half-built line.
std::atomic<bool> gQuiet{false};
struct sigaction gPrevious[std::size(kSignals)];
bool gArmed = false;

// Keeps writing after a short write and stops at an error or a zero return, since nothing more can
// be done inside the handler.
void WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// Decimal digits of value into to (at least 12 bytes); returns the length.
size_t Digits(int value, char *to)
{
    char reversed[12];
    size_t n = 0;
    unsigned v = unsigned(value < 0 ? 0 : value);
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < sizeof reversed);
    for (size_t i = 0; i < n; ++i)
        to[i] = reversed[n - 1 - i];
    return n;
}

// Address of the interrupted instruction, taken from the signal context; on other processors it is
// 0, which leaves attribution to the gCalling fallback.
uintptr_t ProgramCounter(void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Only async-signal-safe calls from here on.
void OnFault(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    // A positive si_code means the kernel raised the signal for an instruction; a signal this
    // process sent itself, as abort does, counts as well. A signal from another process blames no
    // plug-in.
    const bool raisedHere = info && (info->si_code > 0 || info->si_pid == ::getpid());
    int slot = -1;
    if (raisedHere) {
        const uintptr_t pc = ProgramCounter(context);
        const int count = std::min(gSlotCount.load(), kMaxSlots);
        for (int i = 0; i < count && slot < 0; ++i)
            if (pc >= gSlots[i].Low && pc < gSlots[i].High)
                slot = i;
        // Falls back to the call in progress only on the main thread, the only thread TPluginCall
        // marks.
        if (slot < 0 && ::gettid() == gMainThread)
            slot = gCalling.load();
    }
    if (slot >= 0 && !gNoteFile.isEmpty()) {
        // O_TRUNC keeps only the latest note: the signal number, a newline, then the path bytes,
        // which TakeFaultNote splits at the first newline.
        const int fd = ::open(gNoteFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              0600);
        if (fd >= 0) {
            char digits[12];
            WriteAll(fd, digits, Digits(signal, digits));
            WriteAll(fd, "\n", 1);
            WriteAll(fd, gSlots[slot].Path.constData(), size_t(gSlots[slot].Path.size()));
            ::close(fd);
        }
    }
    // In quiet mode the program ends here with status 0, after the note above and the prefix,
    // signal number and suffix appended to the log.
    if (gQuiet.load()) {
        const int fd = ::open(gLogFile.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            char digits[12];
            WriteAll(fd, gLinePrefix.constData(), size_t(gLinePrefix.size()));
            WriteAll(fd, digits, Digits(signal, digits));
            WriteAll(fd, gLineSuffix.constData(), size_t(gLineSuffix.size()));
            ::close(fd);
        }
        ::_exit(0);
    }
    // The handler that was there before takes it from here: a fault is raised again when the
    // faulting instruction runs anew, a sent signal when this handler returns.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal)
            ::sigaction(signal, &gPrevious[i], nullptr);
    if (!info || info->si_code <= 0)
        ::raise(signal);
    // errno is restored because the handler may return into the interrupted code.
    errno = savedErrno;
}

// The address to look up, and the span of the object found to contain it.
struct TFind {
    uintptr_t Address;
    uintptr_t Low = 0, High = 0;
};

// Called by dl_iterate_phdr for each loaded object. It spans all of an object's PT_LOAD segments,
// gaps included: segments at base..base+0x2000 and base+0x3000..base+0x5000 give Low=base and
// High=base+0x5000. Returning 1 stops the walk once the object holding Address is found.
int FindObject(dl_phdr_info *info, size_t, void *data)
{
    auto *find = static_cast<TFind *>(data);
    uintptr_t low = UINTPTR_MAX, high = 0;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr, end = start + segment.p_memsz;
        low = std::min(low, start);
        high = std::max(high, end);
        holds = holds || (find->Address >= start && find->Address < end);
    }
    if (!holds)
        return 0;
    find->Low = low;
    find->High = high;
    return 1;
}

} // namespace

// The note file and main thread are updated on every call, but handlers are installed only once
// while armed, so gPrevious keeps the handlers that were there before the first call.
void ArmPluginGuard(const QString &noteFile)
{
    gNoteFile = QFile::encodeName(noteFile);
    gMainThread = ::gettid();
    if (gArmed)
        return;
    struct sigaction action = {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    gArmed = true;
}

int GuardPlugin(const QString &path)
{
    // Slots are added from one thread; the slot is written before the count is published, so the
    // handler never reads a half-filled one.
    const int slot = gSlotCount.load();
    if (slot >= kMaxSlots)
        return -1;
    gSlots[slot] = {0, 0, QFile::encodeName(path)};
    gSlotCount.store(slot + 1);
    return slot;
}

void GuardRange(int slot, const void *address)
{
    // address can be any code address inside the plug-in; an invalid slot, or an address in no
    // loaded object, leaves the range at 0,0.
    TFind find{uintptr_t(address)};
    if (slot < 0 || slot >= gSlotCount.load() || !dl_iterate_phdr(FindObject, &find))
        return;
    gSlots[slot].Low = find.Low;
    gSlots[slot].High = find.High;
}

void DisarmPluginGuard()
{
    // Every global is reset, quiet mode included, so a later ArmPluginGuard starts from scratch.
    if (gArmed)
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gArmed = false;
    gQuiet.store(false);
    gCalling.store(-1);
    gSlotCount.store(0);
    for (TSlot &slot : gSlots)
        slot = TSlot();
}

void EndQuietlyOnFault(const QString &logFile, const QString &line)
{
    // gQuiet is lowered while the byte strings are replaced so the handler cannot read them
    // mid-change. E.g. "fault %1 here" gives the prefix "fault " and the suffix " here\r\n"; a
    // line without "%1" is all prefix.
    gQuiet.store(false);
    const qsizetype at = line.indexOf(QStringLiteral("%1"));
    gLogFile = QFile::encodeName(logFile);
    gLinePrefix = line.left(at < 0 ? line.size() : at).toUtf8();
    gLineSuffix = (at < 0 ? QString() : line.mid(at + 2)).toUtf8() + "\r\n";
    gQuiet.store(true);
}

// Saves the slot that was being called and restores it in the destructor, so nested calls unwind
// correctly; slot -1, from a GuardPlugin with no slots left, blames nobody.
TPluginCall::TPluginCall(int slot) : FPrevious(gCalling.exchange(slot)) {}

TPluginCall::~TPluginCall()
{
    gCalling.store(FPrevious);
}

std::optional<TFaultNote> TakeFaultNote(const QString &noteFile)
{
    const QByteArray name = QFile::encodeName(noteFile);
    QByteArray bytes;
    {
        const TFd fd(OpenFileDescriptor(noteFile, O_RDONLY | O_NOFOLLOW));
        if (fd.Get() < 0)
            return std::nullopt;
        struct stat s;
        // Only notes under 64 KiB are read; the note is deleted anyway, even when it is unreadable
        // or too large, so a bad note is not met again.
        if (::fstat(fd.Get(), &s) == 0 && s.st_size < 65536) {
            bytes.resize(qsizetype(s.st_size));
            if (!ReadAt(fd.Get(), bytes.data(), size_t(bytes.size()), 0))
                bytes.clear();
        }
    }
    ::unlink(name.constData());
    // No newline, or a newline at the start with no signal digits, gives no note; toInt reads a
    // non-numeric signal as 0.
    const qsizetype end = bytes.indexOf('\n');
    if (end <= 0)
        return std::nullopt;
    return TFaultNote{QFile::decodeName(bytes.mid(end + 1)), bytes.left(end).toInt()};
}

} // namespace fw
