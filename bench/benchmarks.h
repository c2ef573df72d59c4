// The benchmarks of the tool's inner operations; each prints its figures.
#pragma once

void BenchmarkCommandLine();
void BenchmarkScanInteger();
void BenchmarkPointConversion();
void BenchmarkChannelWrites();
