/* The one rule for the results of the system calls (system_call.h). */
#include "system_call.h"

int* __errno_location(void);

long SystemCallResult(long result) {
    if (result < 0 && result >= -4095) {
        *__errno_location() = (int)-result;
        return -1;
    }
    return result;
}
