#pragma once

// Stack kept back on the calling thread for handling a stack overflow, so
// that the crash-dump filter still has room to run when the stack is used
// up. Systems before Vista and XP x64 lack the call: there nothing changes.
// Returns whether the room was reserved.
bool ReserveStackForOverflowHandling();
