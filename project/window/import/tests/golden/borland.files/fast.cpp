// Defines a single global; only this source's compile line carries -DFAST.
int x;
