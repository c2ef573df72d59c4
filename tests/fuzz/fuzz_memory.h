// Per-input memory of the fuzz targets: the memory manager starts empty for
// each input and everything it took is released afterwards.
#pragma once

void StartFuzzInput();
void EndFuzzInput();
