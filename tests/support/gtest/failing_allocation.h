// Allocation failure on demand, for the out-of-memory paths. A test binary that uses it gets
// this file's replacement of the global operator new and delete (the linker takes them from
// here as soon as the binary calls anything of it); every allocation is served from the
// process heap as usual until a thread arms the failure for itself.
#pragma once

// Fails the calling thread's allocation number `failAt` (counting from 0 after arming), once;
// other threads' allocations are never failed.
void FailAllocation(long failAt);

// Disarms it; allocations are served again.
void StopFailingAllocations();

// True when the armed allocation has failed since FailAllocation.
bool AllocationFailed();

// Arms the failure for the calling thread for the life of the object.
class FailingAllocation {
  public:
    explicit FailingAllocation(long failAt) { FailAllocation(failAt); }
    ~FailingAllocation() { StopFailingAllocations(); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};
