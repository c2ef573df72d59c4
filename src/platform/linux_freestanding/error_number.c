/* errno: one process-wide value, since the tool has one thread. */
#include "system_call.h"

static int errorNumber;

int* __errno_location(void) { return &errorNumber; }

long SystemCallResult(long result) {
    if (result < 0 && result >= -4095) {
        errorNumber = (int)-result;
        return -1;
    }
    return result;
}
