/* errno: one process-wide value, since the tool has one thread. */

static int ErrorNumber;

int* __errno_location(void) { return &ErrorNumber; }
