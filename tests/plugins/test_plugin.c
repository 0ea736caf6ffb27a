/* Plug-ins that keep or break the contract, one per build variant (FW_VARIANT_*). Every call is
 * appended to the file named by FW_PLUGIN_RECORD as "<file name>:<call>[ <texts>]", with "check "
 * before it when the call comes from the plug-in check's process. */
#define _GNU_SOURCE
#include "plugins/fenwick_plugin.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Gives the marked symbol default visibility, so it can be found by name in the loaded library. */
#define EXPORT __attribute__((visibility("default")))

/* Set by Connect and read by IsConnected; 0 until Connect runs in this process. */
static int connected;

/* Whether this is the plug-in check's process. */
static int Checking(void)
{
    /* program_invocation_short_name is the GNU name of the running program without its
       directories, which is why _GNU_SOURCE is defined. */
    return strcmp(program_invocation_short_name, "fenwick-plugin-check") == 0;
}

/* dladdr on this function's own address gives the path of the library that holds it, so each built
   variant records under its own file name. Nothing is written when FW_PLUGIN_RECORD is unset or
   the file cannot be opened. Each call appends one line and closes the file, so lines from the
   check's process and the program's process both land in one record. */
static void Record(const char *call, const char *texts)
{
    const char *file = getenv("FW_PLUGIN_RECORD");
    Dl_info info;
    if (!file || !dladdr((void *)&Record, &info) || !info.dli_fname)
        return;
    /* With no slash in the path, the whole path is used as the name. */
    const char *name = strrchr(info.dli_fname, '/');
    FILE *f = fopen(file, "a");
    if (!f)
        return;
    fprintf(f, "%s%s:%s%s%s\n", Checking() ? "check " : "", name ? name + 1 : info.dli_fname, call, texts ? " " : "",
            texts ? texts : "");
    fclose(f);
}

/* Faults the way a broken plug-in does. */
__attribute__((unused)) static void Fault(void)
{
    /* volatile on both the pointer and its target keeps the store to address zero from being
       optimised away, so the process really faults. */
    volatile int *volatile nowhere = NULL;
    *nowhere = 1;
}

#if defined(FW_VARIANT_CTOR_SEGV) || defined(FW_VARIANT_CTOR_EXIT) || defined(FW_VARIANT_CTOR_HANG) \
    || defined(FW_VARIANT_CTOR_FLOOD) || defined(FW_VARIANT_CTOR_FLOOD_ERR)
/* Constructors run when the library is loaded, before GetPlugin can be looked up, so whichever
   process loads it faults, exits, floods output or hangs at load. */
__attribute__((constructor)) static void Start(void)
{
#if defined(FW_VARIANT_CTOR_SEGV)
    Fault();
#elif defined(FW_VARIANT_CTOR_EXIT)
    _exit(0);
#elif defined(FW_VARIANT_CTOR_FLOOD) || defined(FW_VARIANT_CTOR_FLOOD_ERR)
    static const char line[] = "step load\n";
#if defined(FW_VARIANT_CTOR_FLOOD)
    const int fd = 1;
#else
    const int fd = 2;
#endif
    /* Writes without end to stdout (FLOOD) or stderr (FLOOD_ERR); if a write fails, the process
       exits with status 1. */
    for (;;)
        if (write(fd, line, sizeof line - 1) < 0)
            _exit(1);
#else
    for (;;)
        sleep(1);
#endif
}
#endif

#if defined(FW_VARIANT_CTOR_PROGRAM_FAULT)
/* Faults only outside the check's process, so the check succeeds and loading in the program fails. */
__attribute__((constructor)) static void StartInProgram(void)
{
    if (!Checking())
        Fault();
}
#endif

#if defined(FW_VARIANT_THREAD_FAULT)
/* Runs on a thread started by Initialize, so the fault comes after Initialize has returned and
   been recorded. */
static void *FaultLater(void *arg)
{
    (void)arg;
    Record("Thread", NULL);
    Fault();
    return NULL;
}
#endif

#if defined(FW_VARIANT_FLAKY)
/* Once: when the file FW_FLAKY names holds "<where> <harm>" (where: check or program), it is
 * removed and the harm done (kill: SIGKILL of its own process; hang). */
static void FlakyHarm(void)
{
    const char *file = getenv("FW_FLAKY");
    char text[64] = {0};
    FILE *f = file ? fopen(file, "r") : NULL;
    if (!f)
        return;
    /* n is at most 63, so text[n] stays inside the buffer and the text is always terminated. */
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    const char *where = Checking() ? "check " : "program ";
    /* The file must begin with "check " or "program ", matching this process; for example "program
       kill" harms only the program, never the check. */
    if (strncmp(text, where, strlen(where)) != 0)
        return;
    /* The file is removed before the harm, so the next run finds no file: the harm happens only
       once. */
    unlink(file);
    /* Any text containing "kill" ends the process; any other text hangs it. */
    if (strstr(text, "kill"))
        raise(SIGKILL);
    for (;;)
        sleep(1);
}
#endif

static const char *GetCaption(void *self)
{
    (void)self;
#if defined(FW_VARIANT_CAPTION_FAULT)
    Fault();
#endif
#if defined(FW_VARIANT_PLATFORM)
    return "校校通平台 6.0";
#else
    return FW_CAPTION;
#endif
}
static void Initialize(void *self)
{
    (void)self;
    Record("Initialize", NULL);
#if defined(FW_VARIANT_INIT_ABORT)
    abort();
#elif defined(FW_VARIANT_PROGRAM_FAULT)
    if (!Checking()) /* only where no check can see it */
        Fault();
#elif defined(FW_VARIANT_KILLS_PROGRAM)
    if (Checking()) /* the program ends while it checks this one */
        kill(getppid(), SIGKILL);
#elif defined(FW_VARIANT_PROGRAM_EXIT)
    if (!Checking())
        _exit(3);
#elif defined(FW_VARIANT_THREAD_FAULT)
    pthread_t thread;
    if (!Checking())
        pthread_create(&thread, NULL, FaultLater, NULL);
#elif defined(FW_VARIANT_FLAKY)
    FlakyHarm();
#endif
}
static void SetConnection(void *self, const char *host, const char *db, const char *user, const char *password,
                          const char *links)
{
    (void)self;
    char texts[2048];
    /* The five texts are joined with '|' in argument order, and the result is cut to 2047 bytes. */
    snprintf(texts, sizeof texts, "%s|%s|%s|%s|%s", host, db, user, password, links);
    Record("SetConnection", texts);
}
static void Connect(void *self)
{
    (void)self;
    connected = 1;
    Record("Connect", NULL);
#if defined(FW_VARIANT_CONNECT_FAULT)
    if (!Checking())
        Fault();
#endif
}
static void Finalize(void *self)
{
    (void)self;
    Record("Finalize", NULL);
#if defined(FW_VARIANT_FINALIZE_FAULT)
    if (!Checking())
        Fault();
#endif
}
/* Records the buffer size and the SQL. The three size variants write the too-small marker and ask
   for the same size, twice the size or 1 GiB. Otherwise it writes two rows of two fields: with ","
   and ";" that gives "1,甲;2,乙;", and it returns the length plus one for the terminator. */
__attribute__((unused)) static int32_t Query(void *self, const char *sql, const char *fieldSep, const char *rowSep, char *buffer, int32_t size)
{
    (void)self;
    char texts[64];
    snprintf(texts, sizeof texts, "%d", (int)size);
    Record("Query", texts);
    Record("Sql", sql);
#if defined(FW_VARIANT_NOT_LARGER) || defined(FW_VARIANT_LARGER) || defined(FW_VARIANT_HUGE)
    (void)fieldSep; (void)rowSep;
    strcpy(buffer, FW_PLUGIN_BUFFER_TOO_SMALL);
#if defined(FW_VARIANT_NOT_LARGER)
    return size;
#elif defined(FW_VARIANT_LARGER)
    return size * 2;
#else
    return 1024 * 1024 * 1024;
#endif
#else
    snprintf(buffer, (size_t)size, "1%s甲%s2%s乙%s", fieldSep, rowSep, fieldSep, rowSep);
    return (int32_t)strlen(buffer) + 1;
#endif
}
/* The size variants report a connection even when Connect was never called. */
static uint8_t IsConnected(void *self)
{
    (void)self;
#if defined(FW_VARIANT_NOT_LARGER) || defined(FW_VARIANT_LARGER) || defined(FW_VARIANT_HUGE)
    return 1;
#else
    return (uint8_t)connected;
#endif
}
static const unsigned char kIcon[] = {0x89, 'P', 'N', 'G'}; /* not a whole image: Qt shows nothing */
__attribute__((unused)) static int32_t GetIcon(void *self, const unsigned char **data)
{
    (void)self;
    *data = kIcon;
    return (int32_t)sizeof kIcon;
}
static void Release(void *self) { (void)self; Record("Release", NULL); }

/* The first two members are the ABI version and the declared size. ABI raises the version by one,
   and SMALL declares a size that ends where GetIcon begins. NULL_MEMBER leaves Query empty and
   NO_ICON leaves GetIcon empty; the first function slot is NULL in every variant. */
__attribute__((unused)) static const FwDataSource kTable = {
#if defined(FW_VARIANT_ABI)
    FW_PLUGIN_ABI_VERSION + 1,
#else
    FW_PLUGIN_ABI_VERSION,
#endif
#if defined(FW_VARIANT_SMALL)
    (uint32_t)offsetof(FwDataSource, GetIcon),
#else
    (uint32_t)sizeof(FwDataSource),
#endif
    NULL, GetCaption, Initialize, SetConnection, Connect, Finalize,
#if defined(FW_VARIANT_NULL_MEMBER)
    NULL,
#else
    Query,
#endif
    IsConnected,
#if defined(FW_VARIANT_NO_ICON)
    NULL,
#else
    GetIcon,
#endif
    Release};

#if defined(FW_VARIANT_NO_GET)
/* The table is exported under another name, so no GetPlugin symbol exists. */
EXPORT const FwDataSource *GetPlugins(void) { return &kTable; }
#elif defined(FW_VARIANT_NULL_PLUGIN)
EXPORT const FwDataSource *GetPlugin(void) { return NULL; }
#elif defined(FW_VARIANT_DATA_GET)
/* GetPlugin is exported as a pointer to the table, not as a function. */
EXPORT const FwDataSource *const GetPlugin = &kTable;
#elif defined(FW_VARIANT_GET_FAULT)
EXPORT const FwDataSource *GetPlugin(void)
{
    Fault();
    return &kTable;
}
#else
EXPORT const FwDataSource *GetPlugin(void) { return &kTable; }
#endif
