// Module 4: the failure services.
#pragma once

void InitialiseFailureServices();
void FinaliseFailureServices();
