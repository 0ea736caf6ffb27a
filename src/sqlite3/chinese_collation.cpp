/*
 * Registers two SQLite collations that compare UTF-8 text with an ICU collator for the "zh"
 * locale. Each registration opens its own collator and hands ownership to SQLite, which calls
 * CloseCollator when the collation is dropped. The comparison folds ICU's result to -1/0/1. If ICU
 * reports an error, it falls back to comparing bytes. The descending collation is the ascending
 * one with its operands swapped.
 */
#include "sqlite3/chinese_collation.h"

#include <sqlcipher/sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace fw {
namespace {

int CompareUtf8(void *collator, int len1, const void *s1, int len2, const void *s2)
{
    UErrorCode error = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator *>(collator), static_cast<const char *>(s1),
                                                len1, static_cast<const char *>(s2), len2, &error);
    if (U_SUCCESS(error))
        return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    // This is the byte-order fallback, where a proper prefix sorts first. For "ab" against "abc",
    // memcmp of 2 bytes gives 0 and 2 < 3, so the result is -1.
    const int c = std::memcmp(s1, s2, static_cast<size_t>(std::min(len1, len2)));
    return c != 0 ? (c < 0 ? -1 : 1) : (len1 < len2 ? -1 : (len1 > len2 ? 1 : 0));
}

int CompareAsc(void *collator, int len1, const void *s1, int len2, const void *s2)
{
    return CompareUtf8(collator, len1, s1, len2, s2);
}

int CompareDesc(void *collator, int len1, const void *s1, int len2, const void *s2)
{
    // Swapping the operands reverses every result, so "x" < "y" in chinese_asc means "x" > "y" in
    // chinese_desc.
    return CompareUtf8(collator, len2, s2, len1, s1);
}

void CloseCollator(void *collator)
{
    ucol_close(static_cast<UCollator *>(collator));
}

int Register(sqlite3 *handle, const char *name, int (*compare)(void *, int, const void *, int, const void *))
{
    UErrorCode error = U_ZERO_ERROR;
    // Each call opens a separate collator, so each registered collation closes its own one exactly
    // once.
    UCollator *collator = ucol_open("zh", &error);
    if (U_FAILURE(error) || !collator)
        return SQLITE_ERROR;
    const int rc = sqlite3_create_collation_v2(handle, name, SQLITE_UTF8, collator, compare, CloseCollator);
    if (rc != SQLITE_OK)
        ucol_close(collator);   // SQLite does not call the destructor when registering fails
    return rc;
}

} // namespace

int RegisterChineseCollations(sqlite3 *handle)
{
    const int rc = Register(handle, "chinese_asc", CompareAsc);
    // The descending collation is only tried after the ascending one succeeds. If it fails,
    // chinese_asc stays registered, and the code returned is the failure's code.
    return rc != SQLITE_OK ? rc : Register(handle, "chinese_desc", CompareDesc);
}

} // namespace fw
