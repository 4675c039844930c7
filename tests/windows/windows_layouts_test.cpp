// The structures the host hands to Windows or reads from it, against their
// documented sizes and offsets, so that compiling against XP's headers (or a
// packing slip) cannot change what the system sees.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>
#include <docobj.h>
#include <mshtmhst.h>
#include <oaidl.h>

#include <cstddef>

#include "tools/windows/scripted_browser/scripted_browser.h"

namespace {

// Sizes and offsets that are the same on 32-bit and 64-bit Windows.
static_assert(sizeof(OSVERSIONINFOW) == 276, "GetVersionExW refuses another size");
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZEL) == 8);
static_assert(sizeof(ScriptedBrowserState) == 7 * 4 + 512 * 2);

#if defined(__i386__)
static_assert(sizeof(MSG) == 28);
static_assert(sizeof(WNDCLASSEXW) == 48);
static_assert(sizeof(PAINTSTRUCT) == 64);
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == 28);
static_assert(sizeof(EXCEPTION_RECORD) == 80 && offsetof(EXCEPTION_RECORD, ExceptionInformation) == 20);
static_assert(sizeof(EXCEPTION_POINTERS) == 8);
// The thunk emulation moves these two registers of the faulting thread.
static_assert(sizeof(CONTEXT) == 716 && offsetof(CONTEXT, Eip) == 0xB8 && offsetof(CONTEXT, Esp) == 0xC4);
static_assert(sizeof(MINIDUMP_EXCEPTION_INFORMATION) == 12 &&
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ExceptionPointers) == 4 &&
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ClientPointers) == 8);
static_assert(sizeof(VARIANT) == 16 && sizeof(DISPPARAMS) == 16);
static_assert(sizeof(DOCHOSTUIINFO) == 20 && sizeof(OLEINPLACEFRAMEINFO) == 20);
static_assert(sizeof(ScriptedEventOutcome) == 12);
#elif defined(__x86_64__)
static_assert(sizeof(MSG) == 48);
static_assert(sizeof(WNDCLASSEXW) == 80);
static_assert(sizeof(PAINTSTRUCT) == 72);
static_assert(sizeof(MEMORY_BASIC_INFORMATION) == 48);
static_assert(sizeof(EXCEPTION_RECORD) == 152 && offsetof(EXCEPTION_RECORD, ExceptionInformation) == 32);
static_assert(sizeof(EXCEPTION_POINTERS) == 16);
static_assert(sizeof(CONTEXT) == 1232 && offsetof(CONTEXT, Rip) == 0xF8 && offsetof(CONTEXT, Rsp) == 0x98);
static_assert(sizeof(MINIDUMP_EXCEPTION_INFORMATION) == 16 &&
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ExceptionPointers) == 4 &&
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ClientPointers) == 12);
static_assert(sizeof(VARIANT) == 24 && sizeof(DISPPARAMS) == 24);
static_assert(sizeof(DOCHOSTUIINFO) == 32 && sizeof(OLEINPLACEFRAMEINFO) == 32);
static_assert(sizeof(ScriptedEventOutcome) == 16);
#endif

// The system checks the size it is given: a wrong one fails here at run time
// too, on whatever version the tests run.
TEST(WindowsLayouts, TheVersionQueryAcceptsOurStructure) {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  EXPECT_TRUE(::GetVersionExW(&version));
#pragma GCC diagnostic pop
  EXPECT_GE(version.dwMajorVersion, 5u);
}

}  // namespace
