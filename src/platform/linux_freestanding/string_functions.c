/* The string functions that the POSIX layer calls by name, as plain loops.
   Nothing else calls them: the product is compiled freestanding, so the
   compiler turns none of the run-time's loops into a strlen. The block
   memory routines are in ../freestanding_memory.cpp. */

unsigned long strlen(const char* text) {
    const char* end = text;
    while (*end != 0) ++end;
    return (unsigned long)(end - text);
}

char* stpcpy(char* to, const char* from) {
    while ((*to = *from++) != 0) ++to;
    return to;
}
