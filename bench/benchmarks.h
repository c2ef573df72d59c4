// The benchmarks of the tool's inner operations; each prints its figures.
#pragma once

void BenchmarkSplitting();
void BenchmarkSplittingMemory();
void BenchmarkCommandLineShapes();
void BenchmarkScanInteger();
void BenchmarkPointConversion();
void BenchmarkChannelWrites();
