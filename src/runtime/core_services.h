// Module 1: memory manager, standard handles and channels, argument list.
#pragma once

void InitialiseCoreServices();
