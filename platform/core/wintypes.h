// Basic types and macros of the Win32-like surface that the game code is written against.
#pragma once

#include <cstddef>
#include <cstdint>

// Supplies the fixed-width integer types, handle types, small structs and word-packing macros that
// code written against the Win32 surface expects. LONG and DWORD are built on 32-bit types, so
// struct layouts and wraparound stay the same where a plain long has 64 bits. WPARAM, LPARAM and
// LRESULT are pointer-sized and can carry a pointer.
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t HRESULT;
typedef intptr_t WPARAM_SIGNED;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF;

// Opaque handles: distinct pointer types so they cannot be mixed up.
struct QHWND__;
typedef QHWND__* HWND;
struct QHINSTANCE__;
typedef QHINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct QHACCEL__;
typedef QHACCEL__* HACCEL;
struct QHMENU__;
typedef QHMENU__* HMENU;
struct QHICON__;
typedef QHICON__* HICON;
struct QHCURSOR__;
typedef QHCURSOR__* HCURSOR;
struct QHBRUSH__;
typedef QHBRUSH__* HBRUSH;
struct QHRSRC__;
typedef QHRSRC__* HRSRC;
typedef void* HGLOBAL;
struct QHDC__;
typedef QHDC__* HDC;
struct QHKEY__;
typedef QHKEY__* HKEY;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

#define MAKEWORD(a, b) ((WORD)(((BYTE)((a)&0xff)) | ((WORD)((BYTE)((b)&0xff))) << 8))
// The first argument becomes the low half: MAKELONG(2, 1) gives 0x00010002. Both are cut to 16
// bits first, so a negative low word cannot spill into the high one.
#define MAKELONG(a, b) ((LONG)(((WORD)((a)&0xffff)) | ((DWORD)((WORD)((b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((uintptr_t)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((uintptr_t)(w)) >> 8) & 0xff))
// The cast to short restores the sign: a low word of 0xFFFF comes back as -1, not 65535.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Going through DWORD keeps the upper half of a 64-bit LPARAM zero even when the high word has its
// top bit set.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Red sits in the lowest byte: RGB(1, 2, 3) is 0x030201.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_NOTIMPL ((HRESULT)0x80004001)

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
