// Initialisation of the core services, in the order the later steps need:
// the argument list is built after the channels exist, so that running out
// of memory there can still be reported.
#include "runtime/core_services.h"

#include "runtime/argument_list.h"
#include "runtime/memory_manager.h"
#include "runtime/standard_channels.h"
#include "runtime/standard_handles.h"
#include "runtime/text_channel.h"

void InitialiseCoreServices() {
    InitialiseMemoryManager();
    TakeStandardHandles();
    OpenStandardChannels();
    SplitCommandLine();
    PendingIoError = 0;
    LastOsError = 0;
}
