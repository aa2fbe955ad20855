#include "worker_pool.h"

namespace tavrel::engine {

QThreadPool& engineWorkerPool()
{
    // Never destroyed: a blocked engine call must not hold up the end of the process.
    static QThreadPool* pool = new QThreadPool;
    return *pool;
}

} // namespace tavrel::engine
