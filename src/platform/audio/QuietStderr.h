#pragma once
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sb {

// Opening a sound device makes the libraries below (ALSA, OpenAL Soft) write their own
// complaints on stderr when there is no card; the game says it in one line of its own instead.
// Held only around the opening call.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace sb
