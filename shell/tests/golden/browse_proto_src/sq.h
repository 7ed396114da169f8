// The square of a number: a prototype without a parameter name.
#ifndef SQ_H
#define SQ_H

int square(int);

#endif
