/* The data-source plug-in interface of Fenwick成绩统计: plain C, so that a plug-in can be written
 * in any language that builds a shared object.
 *
 * A plug-in is a shared object "*.so" in the folder Data/Plugin of the program's data folder that
 * exports one function, GetPlugin, returning a constant table: the interface's version and size,
 * the plug-in's own pointer (passed back as the first argument of every call) and its functions.
 * Texts are UTF-8 and zero-ended. All calls come from the program's GUI thread.
 *
 * Query writes the answer into the host's buffer as one zero-ended text: fields separated by
 * fieldSep, every row followed by rowSep, and returns a value above 0. When the answer does not
 * fit, it writes FW_PLUGIN_BUFFER_TOO_SMALL instead and returns the size the buffer must have,
 * final zero included; the host then asks again with a larger buffer.
 */
#ifndef FENWICK_PLUGIN_H
#define FENWICK_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FW_PLUGIN_ABI_VERSION 1u
/* "缓存不足.Brantwell" */
#define FW_PLUGIN_BUFFER_TOO_SMALL "\xE7\xBC\x93\xE5\xAD\x98\xE4\xB8\x8D\xE8\xB6\xB3.Brantwell"

typedef struct FwDataSource {
    uint32_t abi_version; /* FW_PLUGIN_ABI_VERSION */
    uint32_t struct_size; /* sizeof(FwDataSource) of the plug-in's build */
    void *self;

    /* The display name. */
    const char *(*GetCaption)(void *self);
    /* Once, right after the plug-in was obtained. */
    void (*Initialize)(void *self);
    /* The settings the next Connect uses. */
    void (*SetConnection)(void *self, const char *hostName, const char *database, const char *user,
                          const char *password, const char *links);
    void (*Connect)(void *self);
    /* Once, before the shared object is unloaded. */
    void (*Finalize)(void *self);
    int32_t (*Query)(void *self, const char *sql, const char *fieldSep, const char *rowSep, char *buffer,
                     int32_t bufferSize);
    /* Non-zero when connected. */
    uint8_t (*IsConnected)(void *self);

    /* The icon as the bytes of an image file (PNG, ICO ...); sets *data and returns the size, or 0
     * when there is none. May be null. */
    int32_t (*GetIcon)(void *self, const unsigned char **data);
    /* The host lets go of the plug-in; the last call before the shared object is unloaded. */
    void (*Release)(void *self);
} FwDataSource;

/* The one export of a plug-in. */
typedef const FwDataSource *(*FwGetPlugin)(void);

#ifdef __cplusplus
}
#endif

#endif /* FENWICK_PLUGIN_H */
