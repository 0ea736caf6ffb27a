// fenwick-plugin-check: loads one plug-in in a process of its own and makes the calls the program
// makes when it loads a plug-in, so that a plug-in that brings its process down, ends it or hangs
// does so here and not in the program. Usage: fenwick-plugin-check FILE.so
//
// The answer goes to the standard output as lines: "step <name>" before each step (load,
// GetPlugin, Initialize, GetCaption, GetIcon, Finalize, Release, unload), then "refused <reason>"
// or, when every step went through, "ok". The plug-in's own output goes to the standard error.
// The program takes a plug-in only from a check that said "ok" and ended with exit code 0.

#include "foundation/inherited_descriptors.h"
#include "plugins/plugin_table.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int gAnswer = -1;

void Say(const std::string &line)
{
    const std::string text = line + '\n';
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(gAnswer, text.data() + done, text.size() - done);
        if (n <= 0)
            _exit(3);
        done += size_t(n);
    }
}

void Step(const char *name)
{
    Say(std::string("step ") + name);
}

int Refuse(const std::string &reason)
{
    Say("refused " + reason);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    fw::CloseInheritedDescriptors();
    if (argc != 2) {
        std::fputs("usage: fenwick-plugin-check FILE.so\n", stderr);
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlive the program that waits for the answer
    // The answer keeps the standard output to itself; whatever the plug-in prints goes to stderr.
    gAnswer = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gAnswer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 3;

    Step("load");
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);   // every symbol bound, as the program loads it
    if (!library) {
        const char *error = dlerror();
        return Refuse(std::string("无法加载：") + (error ? error : "?"));
    }
    void *entry = dlsym(library, "GetPlugin");
    if (!entry)
        return Refuse("没有入口函数 GetPlugin");
    Dl_info info;
    ElfW(Sym) *symbol = nullptr;
    if (!dladdr1(entry, &info, reinterpret_cast<void **>(&symbol), RTLD_DL_SYMENT) || !symbol)
        return Refuse("入口 GetPlugin 不在共享库的符号表中");
    const unsigned type = ELF64_ST_TYPE(symbol->st_info);
    if (type != STT_FUNC && type != STT_GNU_IFUNC)
        return Refuse("入口 GetPlugin 不是函数（符号类型 " + std::to_string(type) + "）");

    Step("GetPlugin");
    const FwDataSource *table = reinterpret_cast<FwGetPlugin>(entry)();
    if (const std::string refusal = fw::TableRefusal(table); !refusal.empty())
        return Refuse(refusal);
    Step("Initialize");
    table->Initialize(table->self);
    Step("GetCaption");
    if (const char *caption = table->GetCaption(table->self))
        (void)std::strlen(caption);
    Step("GetIcon");
    if (table->GetIcon) {
        const unsigned char *data = nullptr;
        const int32_t size = table->GetIcon(table->self, &data);
        volatile unsigned sum = 0;   // the program copies the bytes: read every one of them here
        if (size > 0 && data)
            for (int32_t i = 0; i < size; ++i)
                sum = sum + data[i];
    }
    Step("Finalize");
    table->Finalize(table->self);
    Step("Release");
    table->Release(table->self);
    Step("unload");
    dlclose(library);
    Say("ok");
    return 0;
}
