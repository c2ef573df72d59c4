/* The string functions that the platform layer calls, as plain loops; the
   block memory routines are in ../freestanding_memory.cpp. */

unsigned long strlen(const char* text) {
    const char* end = text;
    while (*end != 0) ++end;
    return (unsigned long)(end - text);
}

char* stpcpy(char* to, const char* from) {
    while ((*to = *from++) != 0) ++to;
    return to;
}
