/* The byte-string functions that the compiled code and the platform layer
   call, as plain loops. */
void* malloc(unsigned long size);

void* memcpy(void* to, const void* from, unsigned long count) {
    char* t = to;
    const char* f = from;
    while (count-- != 0) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, unsigned long count) {
    char* t = to;
    const char* f = from;
    if (t < f) {
        while (count-- != 0) *t++ = *f++;
    } else {
        while (count-- != 0) t[count] = f[count];
    }
    return to;
}

void* memset(void* to, int value, unsigned long count) {
    unsigned char* t = to;
    while (count-- != 0) *t++ = (unsigned char)value;
    return to;
}

int memcmp(const void* a, const void* b, unsigned long count) {
    const unsigned char* x = a;
    const unsigned char* y = b;
    for (; count != 0; --count, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}

unsigned long strlen(const char* text) {
    const char* end = text;
    while (*end != 0) ++end;
    return (unsigned long)(end - text);
}

char* strchr(const char* text, int wanted) {
    for (;; ++text) {
        if (*text == (char)wanted) return (char*)text;
        if (*text == 0) return 0;
    }
}

char* strrchr(const char* text, int wanted) {
    const char* found = 0;
    for (;; ++text) {
        if (*text == (char)wanted) found = text;
        if (*text == 0) return (char*)found;
    }
}

int strncmp(const char* a, const char* b, unsigned long count) {
    for (; count != 0; --count, ++a, ++b) {
        if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
        if (*a == 0) return 0;
    }
    return 0;
}

char* stpcpy(char* to, const char* from) {
    while ((*to = *from++) != 0) ++to;
    return to;
}

char* strcpy(char* to, const char* from) {
    stpcpy(to, from);
    return to;
}

char* strdup(const char* text) {
    const unsigned long length = strlen(text) + 1;
    char* copy = malloc(length);
    if (copy != 0) memcpy(copy, text, length);
    return copy;
}
