#include "addressspace.h"

#include <malloc.h>
#include <sys/resource.h>

namespace larkspan::datastore {

namespace {

constexpr int LimitedArenas = 2;

} // namespace

bool addressSpaceLimited()
{
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void fitHeapToAddressSpace()
{
    [[maybe_unused]] static const bool fitted = addressSpaceLimited() && mallopt(M_ARENA_MAX, LimitedArenas) == 1;
}

unsigned poolStackBytes()
{
    return addressSpaceLimited() ? LimitedStackBytes : 0;
}

} // namespace larkspan::datastore
