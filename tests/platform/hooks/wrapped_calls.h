// The functions of the POSIX layer that the hooks intercept. The hook
// binaries are linked with -Wl,--wrap=<name> for each name of
// wrapped_symbols (CMakeLists.txt beside this file, which generates
// wrapped_symbols.h from the same list): every call of <name> then goes to
// __wrap_<name>, and __real_<name> is the layer's own function. The
// layer's functions have C linkage, so the symbols are the plain names.
//
// For each name this declares, in namespace hooks, Hooked<name> (the
// __wrap_ symbol, which the hook defines) and Real<name> (the __real_
// one), both of the layer function's own type. A name in the list that no
// hook defines leaves __wrap_<name> undefined and the link fails.
#pragma once

#include "platform/kernel32.h"
#include "platform/posix/platform_start.h"
#include "wrapped_symbols.h"

#define MKKONV_DECLARE_WRAPPED(name)                        \
    decltype(::name) Hooked##name __asm__("__wrap_" #name); \
    decltype(::name) Real##name __asm__("__real_" #name);

namespace hooks {
MKKONV_WRAPPED_SYMBOLS(MKKONV_DECLARE_WRAPPED)
}  // namespace hooks

#undef MKKONV_DECLARE_WRAPPED
