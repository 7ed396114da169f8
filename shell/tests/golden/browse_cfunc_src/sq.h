// The square of a number.
#ifndef SQ_H
#define SQ_H

int square(int x);

#endif
