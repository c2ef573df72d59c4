// A driver in the tool's place, behind the tool's own start-up and
// shutdown, for what the tool cannot be made to do from outside: argument 1
// "recurse" calls itself without end until the stack runs out; "allocate"
// takes memory until the memory manager is refused. Either way the run
// must end with a report and a status, never hang. "stack" writes where a
// 16-byte aligned local of the driver lies, modulo 16: 0 when start-up
// entered the driver on the stack that compiled code expects. "program"
// writes entry 0 of the argument list, the program's path.
#include <cstdint>

#include "convert/conversion_driver.h"
#include "runtime/argument_list.h"
#include "runtime/memory_manager.h"
#include "runtime/standard_channels.h"

namespace {

bool Is(const ShortText& text, const char* word) {
    int32_t i = 0;
    for (; word[i] != 0; ++i)
        if (i >= text.length || text.chars[i] != word[i]) return false;
    return i == text.length;
}

// Each call keeps a kilobyte alive and uses its result, so that the
// compiler can neither drop the frame nor turn the call into a loop.
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) uint32_t Recurse(uint32_t depth) {
    volatile char room[1024];
    room[depth % sizeof room] = static_cast<char>(depth);
    return Recurse(depth + 1) + room[(depth * 7) % sizeof room];
}

struct alignas(16) AlignedBlock {
    char bytes[16];
};

}  // namespace

void RunConversion() {
    const ShortText mode = ArgumentText(1);
    if (Is(mode, "stack")) {
        AlignedBlock block;
        // Through a volatile, so that the compiler cannot take the remainder
        // from the alignment it assumes instead of from the address itself.
        volatile uint32_t address = reinterpret_cast<uint32_t>(&block);
        WriteText(ConsoleOut, MakeShortText("aligned local at 16n + "), 0);
        WriteInteger(ConsoleOut, static_cast<int32_t>(address % alignof(AlignedBlock)), 0);
        EndLine(ConsoleOut);
        CheckIo();
        return;
    }
    if (Is(mode, "program")) {
        WriteText(ConsoleOut, ArgumentText(0), 0);
        EndLine(ConsoleOut);
        CheckIo();
        return;
    }
    if (Is(mode, "recurse")) {
        Recurse(0);
    } else if (Is(mode, "allocate")) {
        for (;;) static_cast<volatile char*>(AllocateMemory(1000))[0] = 1;
    }
    WriteText(ConsoleOut, MakeShortText("unknown mode"), 0);
    EndLine(ConsoleOut);
    CheckIo();
}
