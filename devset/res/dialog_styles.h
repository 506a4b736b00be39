#pragma once
// Window, dialog and control styles (values of the Win32 ABI) for the
// dialog layouts of every language (dialogs_CODE.rc). The resource compiler
// reads this file, so it holds plain definitions only.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L
#define DS_MODALFRAME 0x0080L
#define DS_SETFONT 0x0040L
#define DS_CONTROL 0x0400L
#define SS_LEFT 0x0000L
#define SS_ICON 0x0003L
#define SS_BLACKFRAME 0x0007L
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_GROUPBOX 0x0007L
#define BS_TOP 0x0400L
#define BS_MULTILINE 0x2000L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define TCS_MULTILINE 0x0200L
#define IDOK 1
#define IDCANCEL 2
#define WS_EX_LAYOUTRTL 0x00400000L
