#include "passthreads.h"

#include "connection.h"

namespace larkspan::datastore {

size_t passThreads(size_t rows)
{
    return rows < ThreadedRowsFrom ? 1 : static_cast<size_t>(Connection::splitWays());
}

QThreadPool &passThreadPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(MaxSplitReaders);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

} // namespace larkspan::datastore
