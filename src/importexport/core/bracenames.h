#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace larkspan::importexport {

// The name of a brace-language procedure, taken from its header: which of
// the header's groups is the parameter list, and the name before it. Texts
// are the UTF-8 bytes of sourcebytes.h; positions are 0-based.

// The signature of a header joined from its lines (`mask` its literal mask,
// maskLiterals) whose last ")" before the body's "{" stands at closePos,
// after the attributes that end at attributesEnd. The parameter list is
// found among the groups before that ")": the declarator of a procedure
// that returns a function pointer, a trailing return type, a specification
// or an annotation after the list are passed over. Empty when no "(" opens
// the list.
QByteArray headerSignature(QByteArrayView text, QByteArrayView mask, qsizetype attributesEnd, qsizetype closePos);

// The signature of a procedure header: `line` is the header joined from its
// lines, openPos the "(" that opens the parameter list and closePos the
// last ")" before the body's "{" (0-based). "void CFoo::Bar(int x)" gives
// "CFoo::Bar(int x)", "char *Foo(int x)" keeps its "char *", an
// initializer list and an exception specification are left out.
QByteArray getCSignature(QByteArrayView line, qsizetype openPos, qsizetype closePos);

// A signature whose name (the text before its first "(") is a control word
// (if, else, switch, while, for, case, try, catch, do) or "function" (the
// JavaScript keyword of an anonymous function), written as the keyword is,
// in small letters, names no procedure.
bool isReservedCallName(QByteArrayView signature);

} // namespace larkspan::importexport
