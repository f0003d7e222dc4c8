#pragma once

// A nearly full disk without root: the process's file-size limit is lowered
// for the length of one piece of work, so a write past it fails (EFBIG) as a
// write to a full file system would. SIGXFSZ is ignored meanwhile, so the
// failed write is an error and does not end the test.
#include <csignal>
#include <sys/resource.h>

namespace importtest {

template <typename Work>
auto underFileSizeLimit(rlim_t bytes, Work work)
{
    struct Restore
    {
        rlimit saved{};
        void (*handler)(int) = nullptr;
        Restore(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &saved);
            handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit low = saved;
            low.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &low);
        }
        ~Restore()
        {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    } restore(bytes);
    return work();
}

} // namespace importtest
