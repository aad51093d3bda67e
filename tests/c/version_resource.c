/* SPDX-License-Identifier: MIT */
/* The DLL's version resource, read back as Windows installers read it
   (GetFileVersionInfo): the file and product version numbers and texts are
   the header's version, and the original file name is the DLL's own
   (ZLV_DLL_NAME). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "expect.h"
#include "zlvsbase11.h"

/* 1 when the wide text is the ASCII text. */
static int same(const wchar_t *wide, const char *ascii) {
    size_t i = 0;
    if (wide == NULL) return 0;
    for (; ascii[i] != 0; ++i)
        if (wide[i] != (wchar_t)ascii[i]) return 0;
    return wide[i] == 0;
}

/* The value of the string NAME in the US English, Unicode block, or NULL. */
static const wchar_t *text(void *info, const wchar_t *name) {
    wchar_t path[128];
    void *value = NULL;
    UINT size = 0;
    swprintf(path, sizeof path / sizeof path[0], L"\\StringFileInfo\\040904B0\\%ls", name);
    return VerQueryValueW(info, path, &value, &size) && size > 0 ? (const wchar_t *)value : NULL;
}

int main(void) {
    HMODULE module = NULL;
    wchar_t file[MAX_PATH];
    DWORD handle = 0;
    DWORD size;
    void *info;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixedSize = 0;
    DWORD major = ZLVSBASE11_VERSION_MAJOR, minor = ZLVSBASE11_VERSION_MINOR,
          patch = ZLVSBASE11_VERSION_PATCH;

    /* The DLL as loaded: the program calls into it, so it is. */
    expect(sb_zsqlTypeLength(TYPE_INTEGER) == 4, "the DLL answers");
    module = GetModuleHandleA(ZLV_DLL_NAME);
    if (module == NULL || GetModuleFileNameW(module, file, MAX_PATH) == 0) {
        fprintf(stderr, "failed: %s is not loaded\n", ZLV_DLL_NAME);
        return 1;
    }
    size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0) {
        fprintf(stderr, "failed: %ls has no version resource\n", file);
        return 1;
    }
    info = malloc(size);
    if (info == NULL || !GetFileVersionInfoW(file, 0, size, info)) {
        fprintf(stderr, "failed: GetFileVersionInfoW\n");
        return 1;
    }

    expect(VerQueryValueW(info, L"\\", (void **)&fixed, &fixedSize) && fixedSize >= sizeof *fixed,
           "the fixed file information");
    if (fixed != NULL) {
        expect(fixed->dwSignature == 0xFEEF04BD, "its signature");
        expect(fixed->dwFileVersionMS == (major << 16 | minor) && fixed->dwFileVersionLS == patch << 16,
               "the file version is the header's");
        expect(fixed->dwProductVersionMS == (major << 16 | minor) && fixed->dwProductVersionLS == patch << 16,
               "the product version is the header's");
        expect(fixed->dwFileType == VFT_DLL, "the file is a DLL");
    }
    expect(same(text(info, L"FileVersion"), ZLVSBASE11_VERSION_STRING),
           "FileVersion is ZLVSBASE11_VERSION_STRING");
    expect(same(text(info, L"ProductVersion"), ZLVSBASE11_VERSION_STRING),
           "ProductVersion is ZLVSBASE11_VERSION_STRING");
    expect(same(text(info, L"ProductName"), "zlvsbase11"), "ProductName");
    expect(same(text(info, L"OriginalFilename"), ZLV_DLL_NAME), "OriginalFilename is the DLL's name");

    free(info);
    if (failures == 0) printf("version resource of %s: all checks passed\n", ZLV_DLL_NAME);
    return failures == 0 ? 0 : 1;
}
