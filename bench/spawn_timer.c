/* spawn_timer RUNS OUT -- A... -- B...: starts program A and program B in
   turn, RUNS times each, with standard output on the file OUT, and prints
   the median wall time of each, their ratio and the peak memory of each.
   The order alternates (A B, B A, ...) so that neither always runs on a
   warmer machine. Standard input and error are /dev/null. An argument
   @@FILE stands for the arguments in FILE, each ended by a zero byte: the
   two programs may then be given a megabyte each, more than one exec could
   pass to this timer. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int Compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double Median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, Compare);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* One run: the wall time in seconds; the peak resident size in *peak (KiB). */
static double RunOnce(char** argv, const char* out, long* peak, int* status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    /* Nothing started here may hold the caller's pipes: under Wine the
       services that the first run starts keep their inherited handles for
       minutes, and a caller reading our output would wait for them. */
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    const double start = Now();
    if (posix_spawnp(&child, argv[0], &actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    struct rusage usage;
    wait4(child, status, 0, &usage);
    const double elapsed = Now() - start;
    posix_spawn_file_actions_destroy(&actions);
    *peak = usage.ru_maxrss;
    return elapsed;
}

/* The program vector with every @@FILE replaced by the arguments it holds;
   the file's bytes stay in memory for as long as the timer runs. */
static char** Expanded(char** vector) {
    int listed = 0;
    for (char** at = vector; *at != NULL; ++at) listed |= strncmp(*at, "@@", 2) == 0;
    if (!listed) return vector; /* no copy: the timer's own size stays as it was */
    size_t count = 0, room = 16;
    char** result = malloc(room * sizeof *result);
    for (; *vector != NULL; ++vector) {
        char* bytes = NULL;
        size_t length = 0;
        if (strncmp(*vector, "@@", 2) == 0) {
            FILE* file = fopen(*vector + 2, "rb");
            if (file == NULL) {
                perror(*vector + 2);
                exit(2);
            }
            fseek(file, 0, SEEK_END);
            length = (size_t)ftell(file);
            rewind(file);
            bytes = malloc(length + 1);
            if (fread(bytes, 1, length, file) != length) exit(2);
            fclose(file);
        }
        for (size_t at = 0; bytes == NULL || at < length; at += strlen(bytes + at) + 1) {
            if (count + 2 > room) result = realloc(result, (room *= 2) * sizeof *result);
            result[count++] = bytes ? bytes + at : *vector;
            if (bytes == NULL) break;
        }
    }
    result[count] = NULL;
    return result;
}

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[3], "--") != 0) {
        fprintf(stderr, "usage: spawn_timer RUNS OUT -- A... -- B...\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    const char* out = argv[2];
    char** a = argv + 4;
    char** b = NULL;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            b = argv + i + 1;
            break;
        }
    }
    if (b == NULL || *b == NULL || runs < 1) {
        fprintf(stderr, "spawn_timer: two programs needed\n");
        return 2;
    }
    a = Expanded(a);
    b = Expanded(b);
    double* timesA = calloc((size_t)runs, sizeof(double));
    double* timesB = calloc((size_t)runs, sizeof(double));
    long peakA = 0, peakB = 0;
    int statusA = 0, statusB = 0;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            timesA[i] = RunOnce(a, out, &peakA, &statusA);
            timesB[i] = RunOnce(b, out, &peakB, &statusB);
        } else {
            timesB[i] = RunOnce(b, out, &peakB, &statusB);
            timesA[i] = RunOnce(a, out, &peakA, &statusA);
        }
    }
    const double medianA = Median(timesA, runs), medianB = Median(timesB, runs);
    printf("runs %d\n", runs);
    printf("A median %.1f us  peak %ld KiB  last status %d  (%s)\n", medianA * 1e6, peakA,
           WEXITSTATUS(statusA), a[0]);
    printf("B median %.1f us  peak %ld KiB  last status %d  (%s)\n", medianB * 1e6, peakB,
           WEXITSTATUS(statusB), b[0]);
    printf("ratio A/B %.3f\n", medianA / medianB);
    return 0;
}
