/* errno: one process-wide value, since the tool has one thread. */

static int errorNumber;

int* __errno_location(void) { return &errorNumber; }
