/* The optional SMF converter plug-in (libsmfk32.so): its two C entries. */
#ifndef VORLA_SMFK32_H
#define VORLA_SMFK32_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
typedef struct SmfkConvertOptions {
    int32_t size;     /* 24 */
    int32_t jv;       /* 0 = "/JV" on, -1 off */
    int32_t b;        /* 0 = "/B" on, -1 off */
    int32_t p;        /* 0 = "/P" on, -1 off */
    int32_t minusOne; /* -1 */
    int32_t zero;     /* 0 */
} SmfkConvertOptions;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SmfkConvertOptions) == 24, "SmfkConvertOptions is 24 bytes");
static_assert(offsetof(SmfkConvertOptions, jv) == 4, "jv at 4");
static_assert(offsetof(SmfkConvertOptions, b) == 8, "b at 8");
static_assert(offsetof(SmfkConvertOptions, p) == 12, "p at 12");
static_assert(offsetof(SmfkConvertOptions, minusOne) == 16, "at 16");
static_assert(offsetof(SmfkConvertOptions, zero) == 20, "at 20");
extern "C" {
#endif

/* Returns -1 after writing a format-0 SMF with the input's division to outputPath. */
typedef int32_t (*SmfkConvertFn)(int32_t zero1, const char* inputPath, const char* outputPath, const char* configFile,
                                 int32_t zero2, const SmfkConvertOptions* options, int32_t zero3);
typedef int32_t (*GetSmfkVersionFn)(void);

#ifdef __cplusplus
}
#endif

#endif
