// A pipe whose buffer is full and that nobody reads, as a console stream of a parent that
// reads only after its child has ended: every write to it waits until its read end is closed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/common/wait_limits.h"
#include "tests/support/gtest/joined_threads.h"
#include "winutil/unique_handle.h"
#include "winutil/windows_api.h"

class FullPipe {
  public:
    // The write end is inheritable, for a child's standard handles; the read end is not, so
    // that closing it here breaks the pipe.
    FullPipe() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!::CreatePipe(&read, &write, &inherit, kBufferBytes)) {
            ADD_FAILURE() << "CreatePipe failed with " << ::GetLastError();
            return;
        }
        read_.reset(read);
        write_.reset(write);
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        // Fills the buffer and then waits in its write until the read end goes.
        filler_ = StartThread(TestFailureAt({}), [write] {
            const std::vector<char> block(kFillBytes, 'x');
            DWORD written = 0;
            while (::WriteFile(write, block.data(), kFillBytes, &written, nullptr)) {
            }
        });
        // A pipe that took the whole block in one write never fills; with one that waits
        // the filler is still at work. (A loaded machine may only let a wrong pipe pass.)
        EXPECT_EQ(::WaitForSingleObject(filler_.get(), kQuietWaitMs),
                  static_cast<DWORD>(WAIT_TIMEOUT))
            << "the pipe took " << kFillBytes << " bytes without a reader";
    }

    ~FullPipe() {
        read_.reset();
        if (filler_ && ::WaitForSingleObject(filler_.get(), kStepLimitMs) != WAIT_OBJECT_0) {
            FailHungWait(kStepLimitMs, "the pipe's filler to see its read end closed");
        }
    }

    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    HANDLE WriteEnd() const noexcept { return write_.get(); }

    // Closes the read end: every write that waits fails, and so does every later one.
    void Break() noexcept { read_.reset(); }

  private:
    static constexpr DWORD kBufferBytes = 4096;
    static constexpr DWORD kFillBytes = 1 << 20;

    UniqueHandle read_;
    UniqueHandle write_;
    UniqueHandle filler_;
};
