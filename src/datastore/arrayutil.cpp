#include "arrayutil.h"

#include <algorithm>

namespace larkspan::datastore {

namespace {

constexpr qint32 EmptyLong = -1;

bool isLongArrayEmpty(const LongArray &array)
{
    return array.isEmpty() || array.constFirst() < 0;
}

// Both kinds grow alike; only their test for "empty" differs. While empty,
// the value takes the last element, which in a new array is element 0.
template <class Array, class Value>
void addToArray(Array &array, const Value &value, bool (*isEmpty)(const Array &))
{
    if (array.isEmpty() || !isEmpty(array))
        array.append(value);
    else
        array.last() = value;
}

} // namespace

StrArray newStrArray()
{
    return StrArray{QString()};
}

LongArray newLongArray()
{
    return LongArray{EmptyLong};
}

bool isStrArrayEmpty(const StrArray &array)
{
    return array.isEmpty() || array.constFirst().isEmpty();
}

void addToStrArray(StrArray &array, const QString &text)
{
    addToArray(array, text, &isStrArrayEmpty);
}

void appendStrArray(StrArray &target, const StrArray &source)
{
    // A copy, so that appending an array to itself ends.
    const StrArray items = source.isEmpty() ? newStrArray() : source;
    for (const QString &text : items)
        addToStrArray(target, text);
}

void addToLongArray(LongArray &array, qint32 value)
{
    addToArray(array, value, &isLongArrayEmpty);
}

qint32 minOfLongArray(const LongArray &array)
{
    // min_element and max_element both keep the first of equal elements.
    return array.isEmpty() ? EmptyLong : *std::min_element(array.cbegin(), array.cend());
}

qint32 maxOfLongArray(const LongArray &array)
{
    return array.isEmpty() ? EmptyLong : *std::max_element(array.cbegin(), array.cend());
}

} // namespace larkspan::datastore
