/* Ending the process, and reading the environment and the kernel's
   auxiliary vector. */
#include "system_call.h"

extern char** FreestandingEnvironment;

__attribute__((noreturn)) void _exit(int status) {
    /* The loop keeps the noreturn promise should the call return. */
    for (;;) SystemCall1(SysExitGroup, status);
}

char* getenv(const char* name) {
    if (FreestandingEnvironment == 0) return 0;
    for (char** entry = FreestandingEnvironment; *entry != 0; ++entry) {
        const char* n = name;
        const char* e = *entry;
        while (*n != 0 && *n == *e) ++n, ++e;
        /* Without the '=' test, PA would match PATH=x; the result points into the environment
           itself. */
        if (*n == 0 && *e == '=') return (char*)(e + 1);
    }
    return 0;
}

/* The auxiliary vector follows the environment's closing null: pairs of a
   type and a value, ended by type 0. A type that is not there gives 0. */
unsigned long getauxval(unsigned long type) {
    if (FreestandingEnvironment == 0) return 0;
    char** entry = FreestandingEnvironment;
    while (*entry != 0) ++entry;
    for (const unsigned long* pair = (const unsigned long*)(entry + 1); pair[0] != 0; pair += 2)
        if (pair[0] == type) return pair[1];
    return 0;
}
