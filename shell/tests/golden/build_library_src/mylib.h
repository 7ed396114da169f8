/* Lets callers compile against twice; its definition must be linked in. */
int twice(int x);
