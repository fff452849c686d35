// The system generator on Linux, for the native build.
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/random.h"

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    // getrandom may give fewer bytes than asked for, so each pass fills from done onwards; a call
    // interrupted by a signal is repeated from the same place.
    const ssize_t got = getrandom(out.data() + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fputs("no system random generator\n", stderr);
      std::abort();
    }
    done += static_cast<std::size_t>(got);
  }
  return out;
}
