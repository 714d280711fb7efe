#include "platform/MeasuringContext.h"

// Not wired to the font machinery yet: font creation fails, so callers take
// their fixed fallback widths.

XF_API HFONT CreateFontW(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, const WCHAR*) {
    return nullptr;
}

XF_API HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }

XF_API BOOL GetTextExtentPoint32W(HDC, const WCHAR*, int, SIZE*) { return FALSE; }

XF_API BOOL DeleteObject(HGDIOBJ) { return FALSE; }

XF_API HDC CreateMeasuringDC(void) { return nullptr; }

XF_API BOOL DeleteDC(HDC) { return FALSE; }
