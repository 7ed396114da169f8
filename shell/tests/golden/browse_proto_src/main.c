/*
 * Returns square(3), so the program's exit code is 9.
 */
#include "sq.h"

int main(void)
{
    return square(3);
}
