// Functions that may use a page of stack or more, each in its own way, and
// one that stays below: compiled with the product's options by the test
// app.stack_limit (stack_limit_test.py), which expects the Windows build
// to refuse each of the first and to accept the last. No build of
// everything compiles this file.
#include <cstdint>

struct Page {
    char bytes[4096];
};

void TakePage(Page page);

// The arrays are volatile and indexed by the argument, so that the
// compiler can neither shrink a frame nor leave it untouched.
int32_t PageOfLocals(int32_t index) {
    volatile char room[4096];
    room[index] = 1;
    return room[0];
}

int32_t ThreeQuarterPageOfLocals(int32_t index) {
    volatile char room[3072];
    room[index] = 1;
    return room[0];
}

int32_t AllocaBlock(int32_t size) {
    volatile char* block = static_cast<volatile char*>(__builtin_alloca(size));
    block[0] = 1;
    return block[size - 1];
}

int32_t VariableLengthArray(int32_t size) {
    volatile char room[size];
    room[0] = 1;
    return room[size - 1];
}

// A page of pushed arguments, with a frame of almost nothing.
void PassPageByValue(const Page& page) { TakePage(page); }
