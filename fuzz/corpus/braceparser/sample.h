// Header of things.

#ifndef T5_H
#define T5_H
int f(int x);
#endif
