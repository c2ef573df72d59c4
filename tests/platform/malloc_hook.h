// malloc and free as the platform tests see the layer use them: the test
// binary is linked with -Wl,--wrap=malloc and --wrap=free, so that every
// call from the layer (and from the tests) passes through here.
#pragma once

namespace PlatformTest {

// While true, malloc fails as when memory runs out: null, errno ENOMEM.
void FailMalloc(bool fail);

// Blocks handed out by malloc and not yet given back to free, counted from
// the start of the process; a difference shows what a call kept.
long LiveMallocBlocks();

}  // namespace PlatformTest
