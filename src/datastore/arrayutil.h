#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan::datastore {

// Growable arrays of texts and of 32-bit integers with no separate count:
// element 0 tells whether the array holds anything. A text array is empty
// while element 0 is the empty text, an integer array while element 0 is
// negative. The operations never shrink an array.
//
// An array with no element at all (a default-constructed list) is taken as
// a new, empty array, so no caller can trip over an array it never set up.
using StrArray = QStringList;
using LongArray = QList<qint32>;

StrArray newStrArray();     // {""}
LongArray newLongArray();   // {-1}

bool isStrArrayEmpty(const StrArray &array);

// Stores the text in the last element while the array is empty, otherwise
// appends it. Note that an array whose element 0 was emptied later counts as
// empty again, and its last element is then overwritten.
void addToStrArray(StrArray &array, const QString &text);

// addToStrArray for each element of source, in order; an empty source
// therefore adds one empty element to a non-empty target.
void appendStrArray(StrArray &target, const StrArray &source);

// The integer counterpart of addToStrArray: a negative element 0 means empty.
void addToLongArray(LongArray &array, qint32 value);

// The smallest or largest element, ties keeping the earlier one. They ignore
// the empty convention: an empty array gives its negative placeholder.
qint32 minOfLongArray(const LongArray &array);
qint32 maxOfLongArray(const LongArray &array);

} // namespace larkspan::datastore
