// The process entry of the Linux build: prepare the platform layer, then
// enter the tool, which ends the process itself.
#include "platform_start.h"

extern "C" [[noreturn]] void ProcessEntry();

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    ProcessEntry();
}
