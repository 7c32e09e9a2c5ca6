// Work on several threads: as many as the machine has cores, and one where it does not pay.
#ifndef PELMAR_TEXTIO_PARALLEL_H_
#define PELMAR_TEXTIO_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace pelmar {

// The threads a run may keep busy: the machine's hardware threads, at least 1.
std::size_t WorkerCount();

// Calls `work(i)` for every i in [0, count), each once, on up to `threads` threads (the
// caller's among them); every thread takes the next i that nobody has taken. Returns when
// all calls have returned. When a call throws, no further i is taken and the first
// exception is thrown to the caller once the others have returned. Where no thread can be
// started, the caller does all the work.
void ParallelFor(std::size_t count, std::size_t threads,
                 const std::function<void(std::size_t)>& work);

}  // namespace pelmar

#endif  // PELMAR_TEXTIO_PARALLEL_H_
